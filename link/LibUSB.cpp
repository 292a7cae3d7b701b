#include "link/LibUSB.h"

#include <dlfcn.h>

#include <cerrno>

namespace {

struct EntryInfo {
    const char* name;
    bool optional;
};

// Resolution order of the entry table. The optional entries exist only in
// the Windows build of libusb 0.1 (driver installation, asynchronous I/O,
// version query); the program never calls them.
constexpr std::array<EntryInfo, TLibUSB::kEntryCount> kEntries = {{
    {"usb_bulk_read", false},
    {"usb_bulk_setup_async", true},
    {"usb_bulk_write", false},
    {"usb_cancel_async", true},
    {"usb_claim_interface", false},
    {"usb_clear_halt", false},
    {"usb_close", false},
    {"usb_control_msg", false},
    {"usb_device", false},
    {"usb_find_busses", false},
    {"usb_find_devices", false},
    {"usb_free_async", true},
    {"usb_get_busses", false},
    {"usb_get_descriptor", false},
    {"usb_get_descriptor_by_endpoint", false},
    {"usb_get_string", false},
    {"usb_get_string_simple", false},
    {"usb_get_version", true},
    {"usb_init", false},
    {"usb_install_driver_np", true},
    {"usb_install_driver_np_rundll", true},
    {"usb_install_needs_restart_np", true},
    {"usb_install_service_np", true},
    {"usb_install_service_np_rundll", true},
    {"usb_interrupt_read", false},
    {"usb_interrupt_setup_async", true},
    {"usb_interrupt_write", false},
    {"usb_isochronous_setup_async", true},
    {"usb_open", false},
    {"usb_reap_async", true},
    {"usb_reap_async_nocancel", true},
    {"usb_release_interface", false},
    {"usb_reset", false},
    {"usb_resetep", false},
    {"usb_set_altinterface", false},
    {"usb_set_configuration", false},
    {"usb_set_debug", false},
    {"usb_strerror", false},
    {"usb_submit_async", true},
    {"usb_touch_inf_file_np", true},
    {"usb_touch_inf_file_np_rundll", true},
    {"usb_uninstall_service_np", true},
    {"usb_uninstall_service_np_rundll", true},
}};

// Positions of the entries the program calls.
enum CalledEntry {
    eBulkRead = 0,
    eBulkWrite = 2,
    eClaimInterface = 4,
    eClose = 6,
    eFindBusses = 9,
    eFindDevices = 10,
    eGetBusses = 12,
    eInit = 18,
    eOpen = 28,
    eSetConfiguration = 35,
};

static_assert(kEntries[eInit].name[4] == 'i' && kEntries[eOpen].name[4] == 'o');

} // namespace

TLibUSB LibUSB;

TLibUSB::TLibUSB(std::string libraryFile) : libraryFile_(std::move(libraryFile))
{}

// Nothing is given back here: at exit a worker may still be inside a transfer,
// and the library stays loaded for the life of the program anyway. Unload is
// the explicit way back to the empty state.
TLibUSB::~TLibUSB() = default;

const char* TLibUSB::EntryName(int index)
{
    return kEntries[static_cast<std::size_t>(index)].name;
}

bool TLibUSB::EntryIsOptional(int index)
{
    return kEntries[static_cast<std::size_t>(index)].optional;
}

int TLibUSB::Load()
{
    if (module_)
        return lrLoaded;
    void* module = dlopen(libraryFile_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return lrNoLibrary;
    module_ = module;
    if (!ResolveEntries()) {
        // An incomplete library is given back, so the next Load starts afresh.
        ClearEntries();
        dlclose(module_);
        module_ = nullptr;
        return lrEntryMissing;
    }
    Entry<decltype(&usb_init)>(eInit)();
    return lrLoaded;
}

bool TLibUSB::ResolveEntries()
{
    for (int i = 0; i < kEntryCount; ++i) {
        entries_[static_cast<std::size_t>(i)] = dlsym(module_, EntryName(i));
        if (!entries_[static_cast<std::size_t>(i)] && !EntryIsOptional(i))
            return false;
    }
    return true;
}

void TLibUSB::ClearEntries()
{
    entries_.fill(nullptr);
}

struct usb_device* TLibUSB::FirstMeter() const
{
    for (struct usb_bus* bus = Entry<decltype(&usb_get_busses)>(eGetBusses)(); bus; bus = bus->next)
        for (struct usb_device* device = bus->devices; device; device = device->next)
            if (device->descriptor.idVendor == kVendorId && device->descriptor.idProduct == kProductId)
                return device;
    return nullptr;
}

int TLibUSB::FindDevice()
{
    if (!module_)
        return fdNotFound;
    const int busChanges = Entry<decltype(&usb_find_busses)>(eFindBusses)();
    const int deviceChanges = Entry<decltype(&usb_find_devices)>(eFindDevices)();
    struct usb_device* meter = FirstMeter();
    if (!meter) {
        CloseDevice();
        return fdNotFound;
    }
    if (busChanges == 0 && deviceChanges == 0 && device_)
        return fdOpen;
    // A handle left from before the rescan may name a device that is gone.
    CloseDevice();
    return OpenMeter(meter);
}

int TLibUSB::OpenMeter(struct usb_device* meter)
{
    usb_dev_handle* handle = Entry<decltype(&usb_open)>(eOpen)(meter);
    if (!handle)
        return fdNoAccess;
    // Selecting the configuration the meter already runs may be refused by
    // some kernels; only the claim decides whether transfers can go through.
    Entry<decltype(&usb_set_configuration)>(eSetConfiguration)(handle, kConfiguration);
    const int claimed = Entry<decltype(&usb_claim_interface)>(eClaimInterface)(handle, kInterface);
    if (claimed < 0) {
        Entry<decltype(&usb_close)>(eClose)(handle);
        // The kernel lets one program claim an interface at a time.
        return claimed == -EBUSY ? fdBusy : fdNoAccess;
    }
    device_ = handle;
    return fdOpen;
}

void TLibUSB::CloseDevice()
{
    if (!device_)
        return;
    Entry<decltype(&usb_close)>(eClose)(device_);
    device_ = nullptr;
}

void TLibUSB::Unload()
{
    CloseDevice();
    ClearEntries();
    if (module_) {
        dlclose(module_);
        module_ = nullptr;
    }
}

int TLibUSB::BulkWrite(const std::uint8_t* bytes, int count)
{
    if (!device_)
        return -ENODEV;
    return Entry<decltype(&usb_bulk_write)>(eBulkWrite)(device_, kEndpointOut, reinterpret_cast<const char*>(bytes),
                                                        count, kTimeoutMs);
}

int TLibUSB::BulkRead(std::uint8_t* buffer, int count)
{
    if (!device_)
        return -ENODEV;
    return Entry<decltype(&usb_bulk_read)>(eBulkRead)(device_, kEndpointIn, reinterpret_cast<char*>(buffer), count,
                                                      kTimeoutMs);
}
