#include "program/tray/desktop/change_relay.h"

#include <QMetaObject>

namespace vardbro {

ChangeRelay::ChangeRelay(TrayWindowModel& form, std::function<void()> refresh)
    : form_(form), refresh_(std::move(refresh)) {
  form_.SetChangeListener([this] {
    if (!queued_.exchange(true))
      QMetaObject::invokeMethod(
          &receiver_, [this] { Deliver(); }, Qt::QueuedConnection);
  });
}

ChangeRelay::~ChangeRelay() { form_.SetChangeListener({}); }

void ChangeRelay::Deliver() {
  // Cleared first: a change made while the refresh reads the model brings
  // another refresh.
  queued_ = false;
  refresh_();
}

}  // namespace vardbro
