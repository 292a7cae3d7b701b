#pragma once
// The in-process lane: when the program that talks to a simulated meter is the
// process that serves it (a test or a benchmark with SimulatedMeter), the usbfs
// requests of a transfer are served right in the calling thread instead of
// travelling to umockdev's handler thread and back over its socket.
//
// umockdev answers an ioctl with several socket messages (the request, a read
// of the caller's URB and buffer, the write-back, the end), each a thread
// wake-up; a bulk transfer is two ioctls, so the emulated link used to cost
// far more than the program that uses it. The lane takes libusb's ioctl() on
// a registered device node and hands it to the device; everything else, bus
// scans included, still goes through umockdev, and a child program (tlm-sim)
// always does.
//
// Set TLM_SIM_LANE=socket to serve every request through umockdev's socket.

#include <string>

namespace tlmsim {

// A device node that serves usbfs requests in the caller's thread.
class LaneDevice {
public:
    virtual ~LaneDevice() = default;
    // True when the request was served here, with the ioctl result in *result
    // (-1 with errno set on failure); false to pass it on to umockdev.
    virtual bool Serve(int fd, unsigned long request, void* arg, int* result) = 0;
};

// Whether this process serves its devices in the lane (not TLM_SIM_LANE=socket).
bool InProcessLaneWanted();

// Routes the ioctls on file descriptors open on nodeFile (the node's file in
// the testbed) to device until LeaveLane(device), which waits for requests
// being served.
void EnterLane(const std::string& nodeFile, LaneDevice* device);
void LeaveLane(LaneDevice* device);

// Requests served in the lane so far in this process.
long LaneServedCount();

} // namespace tlmsim
