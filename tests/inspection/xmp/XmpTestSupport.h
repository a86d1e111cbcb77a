#pragma once

// Helpers for the XMP reader tests: packets written around a property body, one reader for the
// whole program, and a comparison of XMP information that also checks value types.

#include "inspection/VDXMPReader.h"

#include <QMetaType>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kestora::test::xmp {

// A serialized packet whose rdf:Description holds body; every namespace of the XMP information
// is declared under its standard prefix.
std::string packet(const std::string &body);

// The reader every test of this program uses (the toolkit stays initialised meanwhile).
VDXMPReader &reader();

// A readable difference between two XMP information values (empty when equal): keys, values and
// value types (int, float, bool, QString, QDateTime, QUrl, QStringList, maps, lists).
std::string infoDifference(const QVariant &actual, const QVariant &expected, const std::string &where = "info");

#define EXPECT_SAME_INFO(actual, expected)                                                                  \
    EXPECT_EQ(::kestora::test::xmp::infoDifference(QVariant(actual), QVariant(expected)), std::string())

// Standard output written while it lives.
class StdoutCapture {
public:
    StdoutCapture() { ::testing::internal::CaptureStdout(); }
    ~StdoutCapture()
    {
        if (!m_taken)
            ::testing::internal::GetCapturedStdout();
    }
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;
    std::string take()
    {
        m_taken = true;
        return ::testing::internal::GetCapturedStdout();
    }

private:
    bool m_taken = false;
};

} // namespace kestora::test::xmp
