#pragma once
// Runs one step of a longer operation and hands back its failure, if any, as a number and a text,
// so that the caller reports it and goes on with the next step.
#include "platform/udpsocket.h"

#include <QString>
#include <optional>
#include <stdexcept>

// A failure of the chat program's own steps (a file that cannot be written, a bad value).
struct ChatError : std::runtime_error {
    ChatError(int number, const QString &text)
        : std::runtime_error(text.toStdString()), number(number), text(text) {}
    int number;
    QString text;
};

namespace chaterr {
// The numbers and texts of the classic runtime for the failures the chat program reports.
inline constexpr int TypeMismatch = 13, PathFileAccess = 75, InvalidPropertyValue = 380, Unspecified = 1004;
}

struct ChatFailure {
    int number = 0;
    QString text;
    bool addressInUse = false;   // the socket layer's "Address in use"
};

template <typename F>
std::optional<ChatFailure> tryChatStep(F &&step)
{
    try {
        step();
        return std::nullopt;
    } catch (const platform::SocketError &e) {
        return ChatFailure{e.number, e.text, e.text == platform::sock::AddressInUseText};
    } catch (const ChatError &e) {
        return ChatFailure{e.number, e.text, false};
    } catch (const std::exception &e) {
        return ChatFailure{chaterr::Unspecified, QString::fromLocal8Bit(e.what()), false};
    }
}
