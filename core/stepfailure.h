#pragma once
// Runs one step of a longer operation and hands back its failure, if any, as a number and a text,
// so that the caller decides whether the next step still runs.
#include "core/errors.h"
#include "platform/udpsocket.h"

#include <QString>
#include <optional>

struct StepFailure {
    int number = 0;
    QString text;
    bool socket = false;   // raised by the socket layer
};

namespace errnum {
// A failure without a number of its own ("Application-defined or object-defined error").
inline constexpr int Unspecified = 1004;
}

template <typename F>
std::optional<StepFailure> tryStep(F &&step)
{
    try {
        step();
        return std::nullopt;
    } catch (const platform::SocketError &e) {
        return StepFailure{e.number, e.text, true};
    } catch (const ClientError &e) {
        return StepFailure{e.number, e.text, false};
    } catch (const std::exception &e) {
        return StepFailure{errnum::Unspecified, QString::fromLocal8Bit(e.what()), false};
    }
}
