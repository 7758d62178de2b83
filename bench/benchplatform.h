/*
 * Builds the platform a benchmark client runs on. Every service is a fake, recording or scripted
 * double, except the network, which the caller passes in. Settings, registry, autostart and lock
 * files all sit under `folder`, and the environment names the machine BENCH with profile and temp
 * in that same folder.
 */
#pragma once
// A client's platform on test doubles for the in-process benchmarks, with its files in `folder`.
#include "platform/platform.h"

#include <QString>

#include <memory>

inline std::unique_ptr<platform::Platform> benchPlatform(const QString &folder,
                                                         std::unique_ptr<platform::Network> network)
{
    auto p = std::make_unique<platform::Platform>();
    p->programFolder = folder;
    p->env = platform::Environment({{"COMPUTERNAME", "BENCH"}, {"USERNAME", "user"},
                                    {"USERPROFILE", folder}, {"TEMP", folder}});
    p->clock = std::make_unique<platform::Clock>();
    p->dialogs = std::make_unique<platform::ScriptedDialogs>();
    // The caller's network is moved in whole. bench_startup passes one that wraps the segment's
    // sockets to time binds and sends.
    p->network = std::move(network);
    p->processes = std::make_unique<platform::FakeProcesses>();
    p->shell = std::make_unique<platform::RecordingShell>();
    p->appSettings = std::make_unique<platform::AppSettings>(folder + QStringLiteral("/appsettings.ini"));
    p->registry = std::make_unique<platform::FileRegistryStore>(folder + QStringLiteral("/registry.json"),
                                                                folder + QStringLiteral("/autostart"));
    p->sound = std::make_unique<platform::RecordingSound>();
    p->http = std::make_unique<platform::Http>();
    p->clipboard = std::make_unique<platform::MemoryClipboard>();
    // A factory, so each call makes a new fake tray icon.
    p->makeTrayIcon = [] { return std::make_unique<platform::FakeTrayIcon>(); };
    p->lockFolder = folder;
    return p;
}
