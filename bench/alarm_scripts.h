// The scripts of the AckAll benchmarks, which need alarm handling switched on: the panel
// script on the framework linked into the benchmark, and the C script doing the same.
#pragma once

#include "c_script.h"
#include "panel_script.h"

class alarm_script : public PanelScript {
public:
    explicit alarm_script(zorv_client_callback* hostCallback) : PanelScript(hostCallback, "") { alarmHandling = true; }
    bool isMade() const { return true; }
};

struct c_alarm_script : c_script {
    explicit c_alarm_script(zorv_client_callback* hostCallback) : c_script(hostCallback, true) {}
    bool isMade() const { return true; }
};
