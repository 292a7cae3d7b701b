#pragma once
// The binding to the distribution's libusb 0.1. The program does not link the
// library: it is loaded on first use, a fixed table of its entries is looked
// up by name, and the meter is found, opened and spoken to through them. Only
// the exchange worker uses it, one thread at a time; it has no lock.

#include "link/Frames.h"

#include <usb.h>

#include <array>
#include <cstdint>
#include <string>

enum LoadResult : int {
    lrLoaded = 0,       // loaded now or before
    lrNoLibrary = 1,    // the library file did not load
    lrEntryMissing = 2, // a required entry is not in it
};

enum FindResult : int {
    fdOpen = 0,     // the meter is open and its interface claimed
    fdNotFound = 1, // no device 03EB:0210 on any bus
    fdNoAccess = 2, // it is there but cannot be opened or claimed (device
                    // file permissions)
    fdBusy = 3,     // it is there but another program has claimed it
};

// TLibUSB — the USB binding `LibUSB` stands for: libusb 0.1 loaded at run
// time, the meter found, opened and talked to by bulk transfers.
class TLibUSB : public Transport {
public:
    static constexpr const char* kLibraryFile = "libusb-0.1.so.4";
    static constexpr std::uint16_t kVendorId = 0x03EB;
    static constexpr std::uint16_t kProductId = 0x0210;
    static constexpr int kConfiguration = 1;
    static constexpr int kInterface = 0;
    static constexpr int kEndpointOut = 0x01;
    static constexpr int kEndpointIn = 0x82;
    static constexpr int kTimeoutMs = 500;
    static constexpr int kEntryCount = 43;

    // Starts empty: nothing loaded, nothing open.
    explicit TLibUSB(std::string libraryFile = kLibraryFile);
    ~TLibUSB() override;
    TLibUSB(const TLibUSB&) = delete;
    TLibUSB& operator=(const TLibUSB&) = delete;

    // Loads the library and resolves the entry table in its order, then
    // usb_init. A second call after success does nothing and returns 0.
    int Load();
    // Rescans the buses; the first 03EB:0210 in bus and device list order is
    // opened, configuration 1 set and interface 0 claimed.
    int FindDevice();
    // Closes the open meter, if any.
    void CloseDevice();
    // Closes the meter, clears the entry table and releases the library.
    void Unload();

    // The library's result: bytes moved, or negative on failure (also when
    // no meter is open). Endpoint 0x01 out, 0x82 in, 500 ms each.
    int BulkWrite(const std::uint8_t* bytes, int count) override;
    int BulkRead(std::uint8_t* buffer, int count) override;

    bool IsLoaded() const { return module_ != nullptr; }
    bool IsDeviceOpen() const { return device_ != nullptr; }

    // The entry table in resolution order; the optional ones are the driver
    // installation and asynchronous entries that only the Windows build of
    // libusb 0.1 has: resolved when present, not required.
    static const char* EntryName(int index);
    static bool EntryIsOptional(int index);
    bool EntryResolved(int index) const { return entries_[static_cast<std::size_t>(index)] != nullptr; }

private:
    template <typename Function>
    Function Entry(int index) const
    {
        return reinterpret_cast<Function>(entries_[static_cast<std::size_t>(index)]);
    }
    bool ResolveEntries();
    void ClearEntries();
    struct usb_device* FirstMeter() const;
    int OpenMeter(struct usb_device* meter);

    std::string libraryFile_;
    void* module_ = nullptr;
    usb_dev_handle* device_ = nullptr;
    std::array<void*, kEntryCount> entries_{};
};

// The one binding of the process.
extern TLibUSB LibUSB;
