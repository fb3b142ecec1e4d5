// Builders of the host's event records, laid out as a host lays them out, for tests.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "parsed_command.h"
#include "zorv_records.h"

// A control event: panel, control id and command path (with an optional "=value").
struct host_control_event {
    host_control_event(std::string panelText, std::string idText, const std::string& path)
        : panel(std::move(panelText)), id(std::move(idText)), command(path.c_str()) {
        record.hostWords[0] = record.hostWords[1] = 0x7E7E7E7E;
        record.panel = panel.c_str();
        record.id = id.c_str();
        record.command = &command;
    }
    host_control_event(const host_control_event&) = delete;
    host_control_event& operator=(const host_control_event&) = delete;

    std::string panel;
    std::string id;
    parsed_command command;
    control_record record{};
};

// A status event: device, index and the inline text.
struct host_status_event {
    host_status_event(int device, int index, const std::string& text)
        : storage(new unsigned char[offsetof(status_record, text) + text.size() + 1]) {
        record()->device = device;
        record()->hostWord1 = 0x11111111;
        record()->index = index;
        record()->hostWord3 = 0x33333333;
        std::memcpy(record()->text, text.c_str(), text.size() + 1);
    }
    status_record* record() { return reinterpret_cast<status_record*>(storage.get()); }

    std::unique_ptr<unsigned char[]> storage;
};
