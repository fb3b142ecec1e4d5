// What a panel description says of a panel file's controls: each control's identifier,
// kind (button, entry, label or alarm), caption and place on a grid. Plain data; read
// and written as JSON in panel_description.h.
#pragma once

#include <string>
#include <vector>

struct control_description {
    std::string id;
    std::string kind;
    std::string caption;
    int row = 0;
    int column = 0;
};

struct panel_description {
    std::string file;  // the panel file it describes, as PS names it (without a path)
    std::vector<control_description> controls;
};
