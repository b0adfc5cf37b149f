#pragma once

#include <string>

#include "history/history.h"

namespace qv::ui::testing {

// A saved device as a scan without a lookup leaves it.
inline history::Device savedDevice(std::string ip, std::string mac, std::string hostname = {}) {
    history::Device d;
    d.IP = std::move(ip);
    d.MAC = std::move(mac);
    d.Hostname = std::move(hostname);
    return d;
}

}  // namespace qv::ui::testing
