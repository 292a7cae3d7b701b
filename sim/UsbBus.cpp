#include "sim/UsbBus.h"

#include "sim/InProcessLane.h"

#include <umockdev.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

namespace tlmsim {

std::vector<Transfer> SharedMeter::Transfers() const
{
    return With([](const MeterModel& m) { return m.Transfers(); });
}
std::vector<Request> SharedMeter::Requests() const
{
    return With([](const MeterModel& m) { return m.Requests(); });
}
std::vector<Payload> SharedMeter::Payloads() const
{
    return With([](const MeterModel& m) { return m.Payloads(); });
}
int SharedMeter::ScanCount() const
{
    return With([](const MeterModel& m) { return m.ScanCount(); });
}
int SharedMeter::Claims() const
{
    return With([](const MeterModel& m) { return m.Claims(); });
}
std::array<std::uint8_t, 6> SharedMeter::Clock() const
{
    return With([](const MeterModel& m) { return m.Clock(); });
}
std::vector<std::uint8_t> SharedMeter::MaterialTable() const
{
    return With([](const MeterModel& m) { return m.MaterialTable(); });
}

namespace {

// A submitted URB: the client's URB struct and its data buffer, kept alive
// from submit to reap.
struct Urb {
    UMockdevIoctlData* urb = nullptr;
    UMockdevIoctlData* buffer = nullptr;
    UMockdevIoctlClient* owner = nullptr;
};

void Release(Urb* urb)
{
    if (urb->urb)
        g_object_unref(urb->urb);
    if (urb->buffer)
        g_object_unref(urb->buffer);
    delete urb;
}

usbdevfs_urb* Struct(Urb* urb)
{
    return reinterpret_cast<usbdevfs_urb*>(urb->urb->data);
}

std::string DescriptorHex(std::uint16_t vendor, std::uint16_t product)
{
    // Device: USB 2.0, class from the interface, 64-byte EP0, one configuration.
    // Configuration 1: one vendor-specific interface 0 with bulk OUT 0x01 and
    // bulk IN 0x82 of 64 bytes. Upper-case hex: umockdev reads no other.
    char text[256];
    std::snprintf(text, sizeof text,
                  "1201000200000040%02X%02X%02X%02X000101020301"
                  "0902200001010080320904000002FF0000000705010240000007058202400000",
                  vendor & 0xFF, vendor >> 8, product & 0xFF, product >> 8);
    return text;
}

// Counted for the whole process on purpose: umockdev's emulated /dev is one
// per process (its environment), so every bus's devices need numbers of their own.
int NextDeviceNumber()
{
    static std::atomic<int> next{2};
    return next++;
}

gboolean LateAgain(gpointer client)
{
    umockdev_ioctl_client_complete(static_cast<UMockdevIoctlClient*>(client), -1, EAGAIN);
    return G_SOURCE_REMOVE;
}

} // namespace

struct UsbBus::Device : LaneDevice {
    std::shared_ptr<SharedMeter> meter; // none for a foreign device
    Refusal refusal = Refusal::None;
    int number = 0;
    std::string node;
    UMockdevIoctlBase* handler = nullptr;

    std::mutex mutex;
    std::deque<Urb*> pending;              // not completed: timeouts, until the library discards them
    std::deque<Urb*> done;                 // completed, waiting to be reaped
    std::set<UMockdevIoctlClient*> hidden; // opened by a scan that must not see the device
    // The client (one open of the node by a program under the preload) that
    // has claimed interface 0, as the kernel keeps one claim per interface.
    UMockdevIoctlClient* claimHolder = nullptr;

    // URBs submitted through the in-process lane: the caller's own structs.
    struct LaneUrb {
        int fd;
        usbdevfs_urb* urb;
    };
    std::deque<LaneUrb> lanePending;
    std::deque<LaneUrb> laneDone;

    // Held by umockdev's worker thread for each call it makes into the
    // device; the device goes only after the last call has returned.
    std::mutex serving;

    ~Device()
    {
        std::lock_guard last(serving);
        std::lock_guard lock(mutex);
        for (Urb* urb : pending)
            Release(urb);
        for (Urb* urb : done)
            Release(urb);
        ForgetHolder();
        if (handler)
            g_object_unref(handler);
    }

    // umockdev 0.17 never tells that a client closed; a new client at the same
    // address means the old one is gone, so its leftovers go.
    void OnConnected(UMockdevIoctlClient* client)
    {
        std::lock_guard lock(mutex);
        hidden.erase(client);
        if (claimHolder == client)
            ForgetHolder();
        for (auto* list : {&pending, &done})
            for (auto it = list->begin(); it != list->end();)
                if ((*it)->owner == client) {
                    Release(*it);
                    it = list->erase(it);
                } else {
                    ++it;
                }
    }

    gboolean OnRead(UMockdevIoctlClient* client)
    {
        bool gone = false;
        {
            std::lock_guard lock(mutex);
            gone = hidden.count(client) > 0;
        }
        if (!gone)
            return FALSE; // umockdev serves the node's descriptor bytes
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return TRUE;
    }

    bool Present() const
    {
        return !meter || meter->With([](const MeterModel& m) { return m.Present(); });
    }

    void ConnectInfo(UMockdevIoctlClient* client, UMockdevIoctlData* data)
    {
        // libusb asks this once per device in every bus scan.
        if (meter && !meter->With([](MeterModel& m) { return m.Scan(); })) {
            std::lock_guard lock(mutex);
            hidden.insert(client);
        }
        auto* info = reinterpret_cast<usbdevfs_connectinfo*>(data->data);
        info->devnum = static_cast<unsigned>(number);
        info->slow = 0;
    }

    int SetConfiguration(unsigned configuration)
    {
        if (!Present())
            return ENODEV;
        if (refusal == Refusal::Permission)
            return EPERM;
        if (configuration != 1)
            return EINVAL;
        meter->With([](MeterModel& m) { m.NoteConfigured(); });
        return 0;
    }

    int ClaimInterface(unsigned interface, bool claim)
    {
        if (!Present())
            return ENODEV;
        if (refusal == Refusal::Permission)
            return EPERM;
        if (claim && refusal == Refusal::Busy)
            return EBUSY;
        if (interface != 0)
            return EINVAL;
        if (claim)
            meter->With([](MeterModel& m) { m.NoteClaimed(); });
        return 0;
    }

    // Another open of the node, still connected, holds the claim: a second
    // program is refused as the kernel refuses it.
    bool HeldByAnother(UMockdevIoctlClient* client, bool claim)
    {
        if (!claim)
            return false;
        std::lock_guard lock(mutex);
        if (claimHolder && claimHolder != client && !umockdev_ioctl_client_get_connected(claimHolder))
            ForgetHolder();
        return claimHolder && claimHolder != client;
    }

    // The holder is kept referenced, so asking it whether it is still
    // connected never reads a client umockdev has let go.
    void NoteHolder(UMockdevIoctlClient* client, bool claim)
    {
        std::lock_guard lock(mutex);
        if (claim && claimHolder != client) {
            ForgetHolder();
            claimHolder = static_cast<UMockdevIoctlClient*>(g_object_ref(client));
        } else if (!claim && claimHolder == client) {
            ForgetHolder();
        }
    }

    // With the device's mutex held.
    void ForgetHolder()
    {
        if (claimHolder)
            g_object_unref(claimHolder);
        claimHolder = nullptr;
    }

    static int ErrnoOf(Outcome outcome)
    {
        switch (outcome) {
        case Outcome::Stalled:
            return EPIPE;
        case Outcome::Gone:
            return ENODEV;
        default:
            return 0;
        }
    }

    // The checks of a submitted URB before it reaches the meter: 0 or an errno.
    int CheckUrb(const usbdevfs_urb* urb) const
    {
        if (urb->type != USBDEVFS_URB_TYPE_BULK || (urb->endpoint != 0x01 && urb->endpoint != 0x82))
            return EINVAL;
        if (refusal == Refusal::Permission)
            return EPERM;
        return 0;
    }

    // Runs the URB's transfer on the meter, buffer being its data. Returns an
    // errno for a failed submit, else 0 with *timedOut telling whether the
    // URB stays pending (a meter that does not answer).
    int Transfer(usbdevfs_urb* urb, std::uint8_t* buffer, bool* timedOut)
    {
        const std::size_t length = static_cast<std::size_t>(urb->buffer_length);
        Outcome outcome;
        if (urb->endpoint == 0x01) {
            outcome = meter->With([&](MeterModel& m) { return m.Write(buffer, length); });
            if (outcome == Outcome::Done)
                urb->actual_length = urb->buffer_length;
        } else {
            auto result = meter->With([&](MeterModel& m) { return m.Read(length); });
            outcome = result.Result;
            if (outcome == Outcome::Done) {
                std::memcpy(buffer, result.Bytes.data(), result.Bytes.size());
                urb->actual_length = static_cast<int>(result.Bytes.size());
            }
        }
        if (const int code = ErrnoOf(outcome))
            return code;
        urb->status = 0;
        *timedOut = outcome == Outcome::TimedOut;
        return 0;
    }

    // Returns the errno of a failed submit, 0 when the URB was taken.
    int Submit(UMockdevIoctlClient* client, UMockdevIoctlData* data)
    {
        auto* urb = reinterpret_cast<usbdevfs_urb*>(data->data);
        if (const int code = CheckUrb(urb))
            return code;
        GError* error = nullptr;
        auto* taken = new Urb;
        taken->urb = static_cast<UMockdevIoctlData*>(g_object_ref(data));
        taken->owner = client;
        if (urb->buffer_length > 0) {
            UMockdevIoctlData* buffer =
                umockdev_ioctl_data_resolve(data, offsetof(usbdevfs_urb, buffer), urb->buffer_length, &error);
            if (!buffer) {
                g_clear_error(&error);
                Release(taken);
                return EFAULT;
            }
            // resolve hands over a reference of our own: kept until reaped.
            taken->buffer = buffer;
        }
        bool timedOut = false;
        if (const int code = Transfer(urb, taken->buffer ? taken->buffer->data : nullptr, &timedOut)) {
            Release(taken);
            return code;
        }
        std::lock_guard lock(mutex);
        (timedOut ? pending : done).push_back(taken);
        return 0;
    }

    // Hands a completed URB of this client back; false when there is none.
    bool Reap(UMockdevIoctlClient* client, UMockdevIoctlData* data)
    {
        Urb* found = nullptr;
        {
            std::lock_guard lock(mutex);
            for (auto it = done.begin(); it != done.end(); ++it)
                if ((*it)->owner == client) {
                    found = *it;
                    done.erase(it);
                    break;
                }
        }
        if (!found)
            return false;
        umockdev_ioctl_data_set_ptr(data, 0, found->urb); // the client's own URB pointer
        Release(found);
        return true;
    }

    int Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
    {
        const gulong address = *reinterpret_cast<gulong*>(arg->data);
        std::lock_guard lock(mutex);
        for (auto it = pending.begin(); it != pending.end(); ++it)
            if ((*it)->owner == client && (*it)->urb->client_addr == address) {
                Urb* urb = *it;
                pending.erase(it);
                Struct(urb)->status = -ENOENT;
                Struct(urb)->actual_length = 0;
                done.push_back(urb);
                return 0;
            }
        return EINVAL;
    }

    gboolean OnIoctl(UMockdevIoctlClient* client)
    {
        const gulong request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        UMockdevIoctlData* data = nullptr;
        GError* error = nullptr;
        if (_IOC_SIZE(request) > 0 && !(data = umockdev_ioctl_data_resolve(arg, 0, _IOC_SIZE(request), &error))) {
            g_clear_error(&error);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        // resolve hands over a reference; a URB that is kept takes its own.
        const std::unique_ptr<UMockdevIoctlData, decltype(&g_object_unref)> owned(data, g_object_unref);
        int code = 0;
        if (request == USBDEVFS_CONNECTINFO) {
            ConnectInfo(client, data);
        } else if (!meter) {
            code = ENOTTY;
        } else if (request == USBDEVFS_SETCONFIGURATION) {
            code = SetConfiguration(*reinterpret_cast<unsigned*>(data->data));
        } else if (request == USBDEVFS_CLAIMINTERFACE || request == USBDEVFS_RELEASEINTERFACE) {
            const bool claim = request == USBDEVFS_CLAIMINTERFACE;
            code =
                HeldByAnother(client, claim) ? EBUSY : ClaimInterface(*reinterpret_cast<unsigned*>(data->data), claim);
            if (code == 0)
                NoteHolder(client, claim);
        } else if (request == USBDEVFS_SUBMITURB) {
            code = Submit(client, data);
        } else if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
            if (!Reap(client, data)) {
                // The node is a plain file, so the library's select() never
                // waits: answering "nothing yet" a millisecond late keeps it
                // from spinning.
                GSource* timer = g_timeout_source_new(1);
                g_source_set_callback(timer, LateAgain, g_object_ref(client), g_object_unref);
                g_source_attach(timer, g_main_context_get_thread_default());
                g_source_unref(timer);
                return TRUE;
            }
        } else if (request == USBDEVFS_DISCARDURB) {
            code = Discard(client, arg);
        } else {
            code = ENOTTY; // e.g. the hub-port query of a scan, whose failure the library ignores
        }
        umockdev_ioctl_client_complete(client, code ? -1 : 0, code);
        return TRUE;
    }

    // In-process lane: the same requests with the caller's memory at hand.
    // Bus scans (CONNECTINFO, descriptor reads) stay with umockdev, which keeps
    // hiding the device from the scans the scenario says.
    bool Serve(int fd, unsigned long request, void* arg, int* result) override
    {
        if (!meter)
            return false;
        int code = 0;
        if (request == USBDEVFS_SETCONFIGURATION) {
            code = SetConfiguration(*static_cast<unsigned*>(arg));
        } else if (request == USBDEVFS_CLAIMINTERFACE) {
            code = ClaimInterface(*static_cast<unsigned*>(arg), true);
            if (code == 0)
                ForgetLaneUrbs(fd);
        } else if (request == USBDEVFS_RELEASEINTERFACE) {
            code = ClaimInterface(*static_cast<unsigned*>(arg), false);
        } else if (request == USBDEVFS_SUBMITURB) {
            code = LaneSubmit(fd, static_cast<usbdevfs_urb*>(arg));
        } else if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
            code = LaneReap(fd, static_cast<void**>(arg));
        } else if (request == USBDEVFS_DISCARDURB) {
            code = LaneDiscard(fd, static_cast<usbdevfs_urb*>(arg));
        } else {
            return false;
        }
        if (code)
            errno = code;
        *result = code ? -1 : 0;
        return true;
    }

    // A claim starts a new use of the descriptor number: whatever an earlier
    // holder of it left behind is not the new holder's.
    void ForgetLaneUrbs(int fd)
    {
        std::lock_guard lock(mutex);
        for (auto* list : {&lanePending, &laneDone})
            list->erase(std::remove_if(list->begin(), list->end(), [fd](const LaneUrb& u) { return u.fd == fd; }),
                        list->end());
    }

    int LaneSubmit(int fd, usbdevfs_urb* urb)
    {
        if (const int code = CheckUrb(urb))
            return code;
        bool timedOut = false;
        if (const int code = Transfer(urb, static_cast<std::uint8_t*>(urb->buffer), &timedOut))
            return code;
        std::lock_guard lock(mutex);
        (timedOut ? lanePending : laneDone).push_back({fd, urb});
        return 0;
    }

    int LaneReap(int fd, void** reaped)
    {
        {
            std::lock_guard lock(mutex);
            for (auto it = laneDone.begin(); it != laneDone.end(); ++it)
                if (it->fd == fd) {
                    *reaped = it->urb;
                    laneDone.erase(it);
                    return 0;
                }
        }
        // As through the socket: "nothing yet" comes a millisecond late, so
        // the library's wait loop over a plain file does not spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return EAGAIN;
    }

    int LaneDiscard(int fd, usbdevfs_urb* urb)
    {
        std::lock_guard lock(mutex);
        for (auto it = lanePending.begin(); it != lanePending.end(); ++it)
            if (it->fd == fd && it->urb == urb) {
                urb->status = -ENOENT;
                urb->actual_length = 0;
                laneDone.push_back(*it);
                lanePending.erase(it);
                return 0;
            }
        return EINVAL;
    }

    static gboolean IoctlThunk(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
    {
        auto* device = static_cast<Device*>(self);
        std::lock_guard lock(device->serving);
        return device->OnIoctl(client);
    }
    static gboolean ReadThunk(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
    {
        auto* device = static_cast<Device*>(self);
        std::lock_guard lock(device->serving);
        return device->OnRead(client);
    }
    static void ConnectedThunk(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
    {
        auto* device = static_cast<Device*>(self);
        std::lock_guard lock(device->serving);
        device->OnConnected(client);
    }
};

UsbBus::UsbBus()
{
    testbed_ = umockdev_testbed_new();
    if (!testbed_)
        throw std::runtime_error("umockdev testbed could not be created");
    // The bus folder exists even with nothing plugged in: libusb 0.1 keeps its
    // old bus list when it cannot read the folder, and would go on showing the
    // devices of an earlier bus.
    const std::string bus = RootDir() + "/dev/bus/usb/001";
    if (g_mkdir_with_parents(bus.c_str(), 0755) != 0)
        throw std::runtime_error("cannot create " + bus);
}

UsbBus::~UsbBus()
{
    for (auto& device : devices_) {
        LeaveLane(device.get());
        GError* error = nullptr;
        if (!umockdev_testbed_detach_ioctl(testbed_, device->node.c_str(), &error))
            g_clear_error(&error);
    }
    devices_.clear();
    g_object_unref(testbed_);
}

std::string UsbBus::RootDir() const
{
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    std::string path = root;
    g_free(root);
    return path;
}

std::string UsbBus::AddMeter(std::shared_ptr<SharedMeter> meter, Refusal refusal)
{
    auto device = std::make_unique<Device>();
    device->meter = std::move(meter);
    device->refusal = refusal;
    return AddDevice(std::move(device), 0x03EB, 0x0210);
}

std::string UsbBus::AddForeignDevice(std::uint16_t vendor, std::uint16_t product)
{
    return AddDevice(std::make_unique<Device>(), vendor, product);
}

std::string UsbBus::AddDevice(std::unique_ptr<Device> device, std::uint16_t vendor, std::uint16_t product)
{
    const int number = NextDeviceNumber();
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", number);
    const std::string hex = DescriptorHex(vendor, product);
    char header[512];
    std::snprintf(header, sizeof header,
                  "P: /devices/pci0000:00/0000:00:14.0/usb1/1-%d\n"
                  "N: bus/usb/001/%03d=%s\n"
                  "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DEVNAME=%s\nE: BUSNUM=001\nE: DEVNUM=%03d\n"
                  "A: idVendor=%04x\nA: idProduct=%04x\nA: busnum=1\nA: devnum=%d\nA: dev=189:%d\n",
                  number - 1, number, hex.c_str(), node, number, vendor, product, number, number - 1);
    const std::string record = std::string(header) + "H: descriptors=" + hex + "\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) {
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("umockdev could not add " + std::string(node) + ": " + message);
    }
    device->number = number;
    device->node = node;
    device->handler = umockdev_ioctl_base_new();
    g_signal_connect(device->handler, "handle-ioctl", G_CALLBACK(Device::IoctlThunk), device.get());
    g_signal_connect(device->handler, "handle-read", G_CALLBACK(Device::ReadThunk), device.get());
    g_signal_connect(device->handler, "client-connected", G_CALLBACK(Device::ConnectedThunk), device.get());
    if (!umockdev_testbed_attach_ioctl(testbed_, node, device->handler, &error)) {
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("umockdev could not serve " + std::string(node) + ": " + message);
    }
    devices_.push_back(std::move(device));
    if (devices_.back()->meter && InProcessLaneWanted())
        EnterLane(RootDir() + node, devices_.back().get());
    return node;
}

} // namespace tlmsim
