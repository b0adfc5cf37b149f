#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "theme/brand.h"

// Listing the tests needs no display, so the application is made only to run them.
int main(int argc, char** argv) {
#ifdef QV_TEST_IEEE_DATA
    // Vendors on this computer come from a small registry that tests know.
    setenv("QUORVALAN_SCANNER_IEEE_DATA", QV_TEST_IEEE_DATA, 1);
#endif
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    qv::theme::applyVariant(app, qv::theme::Variant::Light);
    return RUN_ALL_TESTS();
}
