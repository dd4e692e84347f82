/*
 * Shared helpers for picture tests: they find the test data folder or skip the test, read
 * expectation tables, reduce a bitmap to a checksum and move raw bytes to and from files. A test
 * calls the skip macro first, since the folder may be unset or absent, and then builds its paths
 * on that folder.
 */
#pragma once

#include <unistd.h>
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "picture/picture_file.h"

namespace orbasel::test {

// An unset variable and an empty one both give an empty path, which the skip macro takes as no
// test data.
inline std::filesystem::path TestData() {
    const char* env = std::getenv("ORBASEL_TESTDATA");
    return env ? std::filesystem::path(env) : std::filesystem::path();
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body or
// SetUp, ahead of the first use of the data.
#define SKIP_WITHOUT_TESTDATA()                                                                          \
    if (orbasel::test::TestData().empty() || !std::filesystem::is_directory(orbasel::test::TestData()))  \
    GTEST_SKIP() << "shared test pictures not found (ORBASEL_TESTDATA=" << orbasel::test::TestData().string() << ")"

// Rows of a tab-separated table with a header line, as maps from column name to value.
inline std::vector<std::map<std::string, std::string>> ReadTsv(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::vector<std::string> header;
    std::vector<std::map<std::string, std::string>> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '\t')) cells.push_back(cell);
        // The first line that yields a cell becomes the header; blank lines before it leave the
        // header empty and are passed over.
        if (header.empty()) {
            header = cells;
            continue;
        }
        std::map<std::string, std::string> row;
        // Splitting drops an empty last cell, so "a\t" gives one cell; short rows are filled with
        // "" and cells beyond the header are ignored.
        for (std::size_t i = 0; i < header.size(); ++i) row[header[i]] = i < cells.size() ? cells[i] : "";
        rows.push_back(row);
    }
    return rows;
}

// Hashes R, G, B, A bytes row by row, taken by shifts from a value with alpha on top: 0xFF102030
// goes in as 10 20 30 FF, whatever the machine's byte order.
inline std::string Md5RgbaTopDown(const TBitmap32& b) {
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const std::uint32_t v = b.ReadPixel(x, y).value;
            const char rgba[4] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v),
                                  static_cast<char>(v >> 24)};
            hash.addData(QByteArrayView(rgba, 4));
        }
    return hash.result().toHex().toStdString();
}

// A file name of this process and test alone: ctest runs tests in parallel.
inline std::filesystem::path UniqueTempPath(const std::string& suffix) {
    // current_test_info() is null outside a running test, so call this only from within one.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::filesystem::temp_directory_path() /
           ("orbasel-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name() + suffix);
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace orbasel::test
