#pragma once
// VantrelSubscriptions: the player's subscriptions to items of the local
// Workshop, from the command line. The game lists the board sets of the
// subscribed items at its next start (with "Community Boardsets" on).
//
//   VantrelSubscriptions list              the items, and which are subscribed
//   VantrelSubscriptions subscribe ID      subscribes to the item
//   VantrelSubscriptions unsubscribe ID    ends the subscription
#include <ostream>
#include <string>
#include <vector>

// Exit statuses.
inline constexpr int kSubscriptionsOk = 0;
inline constexpr int kSubscriptionsFailed = 1;  // no such item, not subscribed, service off, store fault
inline constexpr int kSubscriptionsUsage = 2;   // bad command line or id

// Runs the command for `args` (without the program name) over the community
// service; what it did goes to out, errors to err. Returns an exit status.
int RunSubscriptions(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
