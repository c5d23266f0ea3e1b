#pragma once
// The printers of this machine: the destinations the CUPS server (or the
// user's lpoptions) knows, with the device each prints to and which one
// is the default. An absent or stopped server gives an empty list.
#include <string>
#include <vector>

namespace kz::printers {

struct Destination {
    std::string name;       // "queue" or "queue/instance"
    std::string deviceUri;  // the device it prints to; empty when not told
    bool isDefault = false;
    std::string state;     // "Ready", "Printing" or "Stopped"; empty when not told
    std::string model;     // the printer's make and model
    std::string location;  // where it stands
    std::string info;      // its description
};

std::vector<Destination> cupsDestinations();

}  // namespace kz::printers
