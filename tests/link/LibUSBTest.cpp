/*
 * Tests for TLibUSB, the runtime binding to the libusb shared library. The tests check that Load
 * reports lrLoaded, lrNoLibrary or lrEntryMissing, and that a repeated Load takes no second
 * library reference. They check which entry points must resolve and which are optional, and that
 * Unload clears every resolved entry. They also check that device lookup and bulk transfers fail
 * with a result code, without a loaded library or an open device. The tests need the real library
 * installed and no meter attached. The first test also needs the global LibUSB instance to start
 * unloaded.
 */
#include "link/LibUSB.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <string>

namespace {

// RTLD_NOLOAD returns a handle only if the library is already mapped. That handle adds a
// reference, so dlclose must drop it again.
bool LibraryIsMapped()
{
    void* module = dlopen(TLibUSB::kLibraryFile, RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        return false;
    dlclose(module);
    return true;
}

TEST(LibUSB, LoadsTheRealLibraryOnceAndFindsNoMeterHere)
{
    ASSERT_FALSE(LibUSB.IsLoaded());
    // FindDevice without a loaded library returns fdNotFound instead of failing some other way.
    EXPECT_EQ(LibUSB.FindDevice(), fdNotFound); // nothing loaded yet: nothing to find with
    ASSERT_EQ(LibUSB.Load(), lrLoaded);
    EXPECT_EQ(LibUSB.Load(), lrLoaded);
    EXPECT_TRUE(LibUSB.IsLoaded());
    EXPECT_EQ(LibUSB.FindDevice(), fdNotFound);
    EXPECT_FALSE(LibUSB.IsDeviceOpen());
    // Closing twice with no device open must be harmless, and it leaves the library loaded.
    LibUSB.CloseDevice();
    LibUSB.CloseDevice();
    EXPECT_TRUE(LibUSB.IsLoaded());
    LibUSB.Unload();
    EXPECT_FALSE(LibUSB.IsLoaded());
}

TEST(LibUSB, SecondLoadTakesNoSecondReference)
{
    // The library must not already be mapped by another test. Otherwise the final check could not
    // show that one Unload released everything.
    ASSERT_FALSE(LibraryIsMapped());
    TLibUSB binding;
    ASSERT_EQ(binding.Load(), lrLoaded);
    ASSERT_EQ(binding.Load(), lrLoaded);
    binding.Unload();
    EXPECT_FALSE(LibraryIsMapped());
}

TEST(LibUSB, RequiredEntriesResolveAndOnlyWindowsOnesAreOptional)
{
    const std::set<std::string> windowsOnly = {"usb_bulk_setup_async",
                                               "usb_cancel_async",
                                               "usb_free_async",
                                               "usb_get_version",
                                               "usb_install_driver_np",
                                               "usb_install_driver_np_rundll",
                                               "usb_install_needs_restart_np",
                                               "usb_install_service_np",
                                               "usb_install_service_np_rundll",
                                               "usb_interrupt_setup_async",
                                               "usb_isochronous_setup_async",
                                               "usb_reap_async",
                                               "usb_reap_async_nocancel",
                                               "usb_submit_async",
                                               "usb_touch_inf_file_np",
                                               "usb_touch_inf_file_np_rundll",
                                               "usb_uninstall_service_np",
                                               "usb_uninstall_service_np_rundll"};
    TLibUSB binding;
    ASSERT_EQ(binding.Load(), lrLoaded);
    EXPECT_STREQ(TLibUSB::EntryName(0), "usb_bulk_read");
    // Entry 0 and entry 42 pin the order of the entry table at both ends.
    EXPECT_STREQ(TLibUSB::EntryName(42), "usb_uninstall_service_np_rundll");
    for (int i = 0; i < TLibUSB::kEntryCount; ++i) {
        // An entry is optional exactly when it is in the Windows-only set. Every other entry must
        // resolve on this platform.
        EXPECT_EQ(TLibUSB::EntryIsOptional(i), windowsOnly.count(TLibUSB::EntryName(i)) == 1) << TLibUSB::EntryName(i);
        if (!TLibUSB::EntryIsOptional(i)) {
            EXPECT_TRUE(binding.EntryResolved(i)) << TLibUSB::EntryName(i);
        }
    }
    binding.Unload();
    for (int i = 0; i < TLibUSB::kEntryCount; ++i)
        EXPECT_FALSE(binding.EntryResolved(i));
}

struct BrokenLibraryCase {
    const char* name;
    const char* file;
    int result;
};

class BrokenLibrary : public ::testing::TestWithParam<BrokenLibraryCase> {};

TEST_P(BrokenLibrary, IsReportedAndLeavesTheBindingEmpty)
{
    // libm loads but lacks the libusb entry points, so it gives lrEntryMissing rather than
    // lrNoLibrary.
    TLibUSB binding(GetParam().file);
    EXPECT_EQ(binding.Load(), GetParam().result);
    EXPECT_FALSE(binding.IsLoaded());
    EXPECT_FALSE(binding.EntryResolved(0));
    // A failed Load leaves nothing cached, so a second Load repeats the same attempt and returns
    // the same result.
    EXPECT_EQ(binding.Load(), GetParam().result); // tried afresh each time
    EXPECT_EQ(binding.FindDevice(), fdNotFound);
}

INSTANTIATE_TEST_SUITE_P(LibUSB, BrokenLibrary,
                         ::testing::Values(BrokenLibraryCase{"NoFile", "libtlm-no-such-library.so.0", lrNoLibrary},
                                           BrokenLibraryCase{"NotLibusb", "libm.so.6", lrEntryMissing}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LibUSB, TransfersWithoutAnOpenMeterFailInsteadOfCrashing)
{
    TLibUSB binding;
    std::uint8_t buffer[4] = {1, 2, 3, 4};
    // Transfers return a negative result both before Load and after Load while no device is open.
    EXPECT_LT(binding.BulkWrite(buffer, 4), 0);
    EXPECT_LT(binding.BulkRead(buffer, 4), 0);
    ASSERT_EQ(binding.Load(), lrLoaded);
    EXPECT_LT(binding.BulkWrite(buffer, 4), 0);
    EXPECT_LT(binding.BulkRead(buffer, 4), 0);
    binding.Unload();
}

} // namespace
