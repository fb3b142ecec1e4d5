#include <zorv/zorv_records.h>

// The record's texts are never null here: a missing one reads as the empty text.
zorv_string control_notify::panel() const { return zorv_string(panelView()); }

zorv_string control_notify::id() const { return zorv_string(idView()); }

zorv_string control_notify::command() const {
    return zorv_string(record_ && record_->command && record_->command->name ? record_->command->name : "");
}

zorv_string control_notify::value() const {
    return zorv_string(record_ && record_->command && record_->command->value ? record_->command->value : "");
}

zorv_string status_notify::text() const { return zorv_string(textView()); }

void status_notify::copyText(zorv_string& into) const { into = textView(); }
