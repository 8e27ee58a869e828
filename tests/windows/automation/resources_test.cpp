// The resources of qj-converter.exe as Windows reads them: manifest, version and main icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/windows/automation/session.h"

namespace automation {
namespace {

// The executable mapped as data: its resources can be read without running it.
class ResourcesTest : public testing::Test {
  protected:
    void SetUp() override {
        module_ = LoadLibraryExW(TheSetup().converterExe.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << "cannot open qj-converter.exe";
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed, and then there is no module to free.
        if (module_ != nullptr) FreeLibrary(module_);
    }
    // Copies the raw bytes of one resource, zeros included, so the result does not depend on the
    // module staying mapped. A missing resource gives an empty string, which the tests check for
    // before they parse. The type comes first here, while FindResourceW takes the name first.
    std::string Resource(LPCWSTR type, LPCWSTR name) const {
        const HRSRC found = FindResourceW(module_, name, type);
        if (found == nullptr) return {};
        const HGLOBAL loaded = LoadResource(module_, found);
        const auto* data = static_cast<const char*>(LockResource(loaded));
        return data != nullptr ? std::string(data, SizeofResource(module_, found)) : std::string();
    }

    HMODULE module_ = nullptr;
};

TEST_F(ResourcesTest, TheManifestAsksForWhatTheWindowNeeds) {
    const std::string manifest = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(manifest.empty()) << "no application manifest";
    const char* wanted[] = {
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
        "PerMonitorV2, PerMonitor",
        "true/pm",
        "level=\"asInvoker\"",
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
    };
    // A plain substring search, so spacing and attribute order in the manifest must match exactly;
    // each missing text is reported by itself.
    for (const char* text : wanted) EXPECT_NE(manifest.find(text), std::string::npos) << text;
}

TEST_F(ResourcesTest, TheVersionInformationNamesTheProductVersionOnePointTwoAndItsAuthors) {
    const std::string block = Resource(RT_VERSION, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(block.empty()) << "no VERSIONINFO";
    // The fixed block and the strings read below are pointers into this buffer, so it must outlive
    // them and not be resized.
    std::vector<char> copy(block.begin(), block.end());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueW(copy.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
    // MAKELONG takes the low word first: major 1 goes in the high word and minor 2 in the low one,
    // giving 0x00010002.
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(2, 1));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(2, 1));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    auto text = [&](const wchar_t* key) {
        wchar_t* value = nullptr;
        UINT length = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
        // A key absent from this string table comes back as an empty string, so the comparison
        // fails instead of reading a null pointer.
        if (!VerQueryValueW(copy.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
            return std::wstring();
        return std::wstring(value);
    };
    // The name and maker the installer and the Linux package use too (the release's
    // product-names check compares every place); Explorer and Task Manager show the
    // description as the program's name.
    EXPECT_EQ(text(L"ProductName"), L"QJ converter");
    EXPECT_EQ(text(L"FileDescription"), L"QJ converter");
    EXPECT_EQ(text(L"ProductVersion"), L"1.2");
    EXPECT_EQ(text(L"OriginalFilename"), L"qj-converter.exe");
    EXPECT_EQ(text(L"CompanyName"), L"QJ converter authors");
    // The licence's own line.
    EXPECT_EQ(text(L"LegalCopyright"), L"Copyright (c) 2026 the QJ converter authors");
}

TEST_F(ResourcesTest, TheMainIconComesInTheSizesWindowsAsksFor) {
    const std::string group = Resource(RT_GROUP_ICON, L"MAINICON");
    ASSERT_GE(group.size(), 6u) << "no main icon";
    // GRPICONDIR: reserved, type 1, count; then 14 bytes per image, width first (0 means 256).
    const auto count = static_cast<unsigned char>(group[4]);
    // Keeps the loop below inside the data: 4 images need 6 + 14 * 4 = 62 bytes, and the last
    // width is at byte 48.
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::vector<int> sizes;
    for (unsigned i = 0; i < count; ++i) {
        // Through unsigned char, because a plain char may be signed and a width of 128 or more
        // would turn negative.
        const int width = static_cast<unsigned char>(group[6 + 14 * i]);
        sizes.push_back(width == 0 ? 256 : width);
    }
    for (int size : {16, 32, 48, 256})
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), size), sizes.end()) << size << " px";
    // An entry in the group does not prove that its image loads, so Windows is asked to build one.
    // Without LR_SHARED the handle belongs to the test, which destroys it.
    const HICON icon =
        static_cast<HICON>(LoadImageW(module_, L"MAINICON", IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    EXPECT_NE(icon, nullptr);
    if (icon != nullptr) DestroyIcon(icon);
}

}  // namespace
}  // namespace automation
