// Checks that a body raises a run-time error of one number (and, when given, one source), and
// hands the error back so a test can look at its description too.
#pragma once

#include "support/QtPrinters.h"

#include "platform/VbError.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

// Fails the test unless `body` raises error `number`; a non-empty `source` must match too.
template <typename Body>
std::optional<VbError> ExpectRaised(int32_t number, const QString& source, Body&& body)
{
    try {
        std::forward<Body>(body)();
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, number) << e.Description.toStdString();
        if (!source.isEmpty()) {
            EXPECT_EQ(e.Source, source);
        }
        return e;
    }
    ADD_FAILURE() << "error " << number << " was not raised";
    return std::nullopt;
}
