/*
 * Checks that Error::wrap joins each prefix to its cause's message with ": " and keeps the cause
 * reachable. Canceled and deadline-exceeded kinds are read from the innermost error, however many
 * wraps lie above it.
 */
#include "base/error.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Error, WrapPrintsPrefixAndCauseAndKeepsTheChain) {
    auto wrapped = Error::wrap("outer", Error::wrap("middle", Error("inner")));
    EXPECT_EQ(wrapped.message(), "outer: middle: inner");
    ASSERT_NE(wrapped.cause(), nullptr);
    EXPECT_EQ(wrapped.cause()->message(), "middle: inner");
    // rootCause reaches the innermost error, two links below the outer one here.
    EXPECT_EQ(wrapped.rootCause().message(), "inner");
    EXPECT_FALSE(wrapped.isCanceled());
}

TEST(Error, RootCauseKindSurvivesWrapping) {
    EXPECT_TRUE(Error::wrap("apiclient: lookup", Error::canceled()).isCanceled());
    EXPECT_TRUE(Error::wrap("a", Error::wrap("b", Error::deadlineExceeded())).isDeadlineExceeded());
}

}  // namespace
}  // namespace qv
