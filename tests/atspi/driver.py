#!/usr/bin/env python3
"""Drives each of the four programs through the accessibility bus (AT-SPI), as a screen reader
or a test tool does: option buttons, check boxes and the rows of a list with boxes by their
toggle action, buttons by their press action, text boxes by their editable text; the effects
are read back over the bus.

    driver.py BIN_DIR WORK_DIR

Runs on a display and a session bus of its own (run.sh); starts each program from a program
folder under WORK_DIR and ends it. Prints "N passed, M failed" and exits non-zero on a failure."""
import os
import shutil
import socket
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The action's untranslated name, which this binding offers only under a name marked as old.
warnings.filterwarnings("ignore", category=DeprecationWarning)

TIMEOUT = 30.0   # generous: every wait polls for its condition


class Failure(Exception):
    pass


def wait(what, condition, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while True:
        while Heard.open and GLib.MainContext.default().iteration(False):
            pass   # events for a Heard; only while one listens, as dispatching them all along
                   # made a newly started application go unseen at times
        try:
            value = condition()
        except gi.repository.GLib.Error:
            value = None   # an object that went away while being read: look again
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.1)


def children(obj):
    obj.clear_cache()
    for i in range(obj.get_child_count()):
        child = obj.get_child_at_index(i)
        if child is not None:
            yield child


def walk(obj):
    stack = [obj]
    while stack:
        o = stack.pop()
        yield o
        stack.extend(reversed(list(children(o))))


def application(name):
    def look():
        for a in children(Atspi.get_desktop(0)):
            if a.get_name() == name:
                return a
        return None
    return wait("the application " + name + " on the bus", look)


def find(root, role, name=None, description=None, showing=True):
    """The first control of the role (any role for None) whose name (or description) is the one
    given."""
    def look():
        for o in walk(root):
            if role is not None and o.get_role_name() != role:
                continue
            if name is not None and o.get_name() != name:
                continue
            if description is not None and o.get_description() != description:
                continue
            if showing and not has(o, Atspi.StateType.SHOWING):
                continue
            return o
        return None
    return wait("%s %r" % (role, name if name is not None else description), look)


class Heard:
    """The events of one kind that reach the driver while waiting, as a screen reader hears
    them: (source name, first detail) pairs."""
    open = 0   # how many are listening

    def __init__(self, kind):
        self.kind = kind
        self.events = []
        self.listener = Atspi.EventListener.new(self._note)
        self.listener.register(kind)
        Heard.open += 1

    def _note(self, event):
        self.events.append((event.source.get_name() if event.source else None, event.detail1))

    def close(self):
        self.listener.deregister(self.kind)
        Heard.open -= 1


def has(obj, state):
    obj.clear_cache()
    return obj.get_state_set().contains(state)


def act(obj, action):
    for i in range(obj.get_n_actions()):
        if Atspi.Action.get_action_name(obj, i).lower() == action:
            obj.do_action(i)
            return
    raise Failure("%s %r offers no %s action" % (obj.get_role_name(), obj.get_name(), action))


def text_of(obj):
    obj.clear_cache()
    return obj.get_text(0, -1)


class Program:
    """A program copied into a program folder of its own, started on the test display."""

    def __init__(self, bin_dir, work, exe, files):
        self.folder = os.path.join(work, exe)
        self.home = os.path.join(work, exe + "-home")
        os.makedirs(self.folder)
        os.makedirs(self.home, mode=0o700)
        shutil.copy2(os.path.join(bin_dir, exe), self.folder)
        for name, lines in files.items():
            path = os.path.join(self.folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write("".join(line + "\r\n" for line in lines).encode("cp1252"))
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_RUNTIME_DIR=self.home, COMPUTERNAME="PC1", USERNAME="alice",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        self.log = open(os.path.join(work, exe + ".log"), "wb")
        self.process = subprocess.Popen([os.path.join(self.folder, exe)], cwd=self.folder, env=env,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.app = application(exe)

    def end(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def key(name, value):
    return "[%-20s]=%s" % (name, value)


def client_settings(name):
    return ["Tavix Instant Messaging v1.5.3", "Settings file", key("MY NAME", name),
            key("LISTENINGPORT", 4111), key("SENDINGPORT", 4112), key("PLAYSOUND", 0),
            key("AUTORESPONSEALLOW", 1), key("ENTERSEND", 1), key("MESSAGEFONTSIZE", 10), "End"]


# ---- one window of each program

def transfer(p):
    receive = find(p.app, "radio button", "Receive Configuration Data")
    act(receive, "toggle")
    wait("the Receive option checked", lambda: has(receive, Atspi.StateType.CHECKED))
    cancel = find(p.app, "push button", "Cancel")   # shown only while waiting
    find(p.app, "label", "Waiting for configuration data")
    act(cancel, "press")
    wait("Cancel hidden again", lambda: not has(cancel, Atspi.StateType.SHOWING))
    wait("Receive unchecked", lambda: not has(receive, Atspi.StateType.CHECKED))
    act(find(p.app, "radio button", "Send Configuration Data"), "toggle")
    find(p.app, "push button", "Send")


def marked_runs(shown):
    """The runs of the shown log that a screen reader hears in red, by the offsets the bus gives,
    in the whole text read over the bus; fails where the two disagree on the text's length."""
    shown.clear_cache()
    text, count = shown.get_text(0, -1), shown.get_character_count()
    if len(text) != count:
        raise Failure("the text read is %d characters of %d" % (len(text), count))
    red, offset = [], 0
    while offset < count:
        attributes, start, end = shown.get_attribute_run(offset, False)
        if end <= offset:
            raise Failure("no attribute run at offset %d" % offset)
        if any("255,0,0" in value.replace(" ", "") for value in attributes.values()):
            red.append(text[start:end].lower())
        offset = end
    return text, red


def logviewer(p):
    box = find(p.app, "text", description="Enter text to search for here")
    box.set_text_contents("coffee")
    find(p.app, "label", "Not Found")   # the running log shown at start has no coffee
    search_all = find(p.app, "push button", "Search All files")
    act(search_all, "press")
    shown = wait("the closed log with the text shown",
                 lambda: next((o for o in walk(p.app) if o.get_role_name() == "text"
                               and o.get_description() != "Enter text to search for here"
                               and "coffee" in text_of(o).lower()), None))
    # The marks as a screen reader reads them: the runs drawn red are the matches, every one.
    text, red = marked_runs(shown)
    if not red or red != ["coffee"] * text.lower().count("coffee"):
        raise Failure("marked runs %r, expected every 'coffee' of the log" % red)
    # The next log holds NUL bytes: the whole of it is read, a stand-in in place of each, and
    # the marks where the matches are.
    act(search_all, "press")
    wait("the log with NUL bytes shown", lambda: text_of(shown).startswith("12-15-26"))
    text, red = marked_runs(shown)
    if red != ["coffee"] * 3 or text.lower().count("coffee") != 3 or text.count("\ufffd") != 4:
        raise Failure("marked runs %r in %r" % (red, text))


def chat_sign_on(name, port=4113):
    """Another user's sign-on, sent to the chat program's listening port on this machine."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.sendto(("ALL}%s> Signed On (1:05 pm 3/4/26)" % name).encode("cp1252"), ("127.0.0.1", port))


def chat(p):
    sound = find(p.app, "check box", "Sound On")
    was = has(sound, Atspi.StateType.CHECKED)
    act(sound, "toggle")
    wait("Sound On toggled", lambda: has(sound, Atspi.StateType.CHECKED) != was)
    transcript = wait("the transcript with the sign-on line",
                      lambda: next((o for o in walk(p.app) if o.get_role_name() == "text"
                                    and "Signed On" in text_of(o)), None))
    # A user's row is ticked by its toggle action, which a screen reader hears of, and the
    # typed line goes to that user.
    chat_sign_on("JOHN")
    john = find(p.app, "list item", "JOHN")
    if has(john, Atspi.StateType.CHECKED):
        raise Failure("JOHN's row ticked before it was toggled")
    heard = Heard("object:state-changed:checked")
    try:
        act(john, "toggle")
        wait("JOHN's row ticked", lambda: has(john, Atspi.StateType.CHECKED))
        wait("the tick told over the bus", lambda: ("JOHN", 1) in heard.events)
    finally:
        heard.close()
    typed = find(p.app, "text", description="Type here; Enter sends")
    typed.set_text_contents("hello there")
    wait("the typed line", lambda: text_of(typed) == "hello there")
    act(find(p.app, "push button", "Enter"), "press")
    wait("the line sent and echoed", lambda: "ALICE> hello there" in text_of(transcript)
         and text_of(typed) == "")
    act(john, "toggle")
    wait("JOHN's row cleared", lambda: not has(john, Atspi.StateType.CHECKED))
    everyone = find(p.app, "check box", "All Users")
    act(everyone, "toggle")
    wait("All Users ticked", lambda: has(everyone, Atspi.StateType.CHECKED))
    wait("JOHN's row ticked by All Users", lambda: has(john, Atspi.StateType.CHECKED))
    act(find(p.app, "push button", "Clear"), "press")
    wait("the transcript emptied", lambda: text_of(transcript) == "")


def client(p):
    everyone = find(p.app, "check box", "Send to All Users")
    users = find(p.app, "list")   # the users tab's list, the groups tab's being hidden
    act(everyone, "toggle")
    wait("the user list disabled", lambda: not has(users, Atspi.StateType.ENABLED))
    act(everyone, "toggle")
    wait("the user list enabled", lambda: has(users, Atspi.StateType.ENABLED))
    compose = find(p.app, "text", description="Enter Message")
    compose.set_text_contents("hi there")
    wait("the typed message", lambda: text_of(compose) == "hi there")
    act(find(p.app, "push button", "History"), "press")
    find(p.app, None, "Tavix History")   # the history window, shown


def main():
    bin_dir, work = sys.argv[1], sys.argv[2]
    Atspi.init()
    programs = [
        ("cfgferry", {"settings.txt": client_settings("ALICE"), "buttons.txt": [], "groups.txt": []}, transfer),
        ("tavixlogviewer", {"settings.txt": client_settings("ALICE"),
                            "logs/logtemp.txt": ["12-17-26:09:00a:  Tavix IM Started."],
                            "logs/log261216090000.txt": ["12-16-26:09:00a:  Msg from Bob: coffee?"],
                            "logs/log261215090000.txt": ["12-15-26:09:00a:  Msg from Bob:\0\0 coffee",
                                                         "\0coffee or tea at five?\0 COFFEE"]},
         logviewer),
        ("tavixchat", {"settings.txt": client_settings("ALICE")}, chat),
        ("tavixim", {"settings.txt": client_settings("ALICE"), "users.txt": ["[PC2\\BOB]=BOB"]}, client),
    ]
    passed = failed = 0
    for exe, files, check in programs:
        p = None
        try:
            p = Program(bin_dir, work, exe, files)
            check(p)
            passed += 1
            print("PASS", exe, flush=True)
        except Exception as e:   # noqa: BLE001 - every failure is reported and counted
            failed += 1
            print("FAIL", exe + ":", e, flush=True)
        finally:
            if p:
                p.end()
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
