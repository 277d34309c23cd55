#pragma once

#include "platform/AppError.h"

#include <QString>

// Runs `body` and returns the number of the AppError it raised, 0 when it raised none; the error's
// description goes to `description` when given.
template <typename Body> int errorNumberOf(Body&& body, QString* description = nullptr) {
    try {
        body();
    } catch (const AppError& error) {
        if (description)
            *description = error.description();
        return error.number();
    }
    return 0;
}
