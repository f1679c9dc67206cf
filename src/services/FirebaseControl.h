#pragma once
#include <memory>

#include "platform/cloud/CloudService.h"
#include "platform/core/Component.h"

namespace game {

// Connects the game to the cloud back end once per launch: login event, dependency check,
// remote-setting defaults, a fetch whose "TimeShowAdsGameOver" goes to the store, and the
// messaging callbacks; all of it reported in the log. Escape quits the application.
class FirebaseControl : public platform::Component {
 public:
  ~FirebaseControl() override;

  void onStart() override;
  void onUpdate() override;
  void onDestroyed() override;

  platform::CloudTask<platform::NoResult> FetchDataAsync();
  void DisplayData();
  void OnTokenReceived(const void* sender, const platform::TokenReceivedArgs& token);
  void OnMessageReceived(const void* sender, const platform::MessageReceivedArgs& e);

  // Set once the remote-setting defaults are handed over; public for the automation interface.
  bool isFirebaseInitialized = false;

 private:
  void Unsubscribe();

  // Continuations outlive the splash scene; they touch this component only while it exists.
  std::shared_ptr<FirebaseControl*> self_ = std::make_shared<FirebaseControl*>(this);
  platform::CloudService* subscribedTo_ = nullptr;
};

}  // namespace game
