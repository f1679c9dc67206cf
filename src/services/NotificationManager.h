#pragma once
#include "platform/core/Component.h"

namespace game {

// Brings the player back: on each start of its scene, registers the game's channel and
// schedules one reminder four hours ahead. Earlier reminders stay scheduled.
class NotificationManager : public platform::Component {
 public:
  static constexpr int kReminderHours = 4;

  void onStart() override;

  // True once this component has scheduled its reminder; public for the automation interface.
  bool _checknotification = false;

 private:
  void CreateNotifiChannel();
  void SendNotification();
};

}  // namespace game
