/*
 * Runs the VantrelSubscriptions command line over the community service. RunSubscriptions checks
 * the arguments and parses the id before it starts the service, then hands off to List, Subscribe
 * or Unsubscribe, and shuts the service down afterwards. Messages go to out, errors go to err, and
 * the return value is one of the three exit statuses. Details sends a details request and runs the
 * callbacks once; a result not delivered during that call counts as no details.
 */
#include "workshop/subscriptions.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "community/app_id.h"
#include "platform/steam/steam.h"

namespace steam = plat::steam;

namespace {

constexpr char kName[] = "VantrelSubscriptions";

void Usage(std::ostream& err) {
  err << "Usage: " << kName << " list\n"
      << "       " << kName << " subscribe ID\n"
      << "       " << kName << " unsubscribe ID\n"
      << "Subscribes to items of the local Workshop; the game lists the board sets of the\n"
      << "subscribed items at its next start, with \"Community Boardsets\" on.\n";
}

// An item id: decimal digits only, not 0, within 64 bits.
std::optional<steam::ItemId> ParseId(const std::string& text) {
  // UINT64_MAX has 20 digits, so longer text cannot fit. A 20-digit value above it is caught by
  // the guard below.
  if (text.empty() || text.size() > 20) return std::nullopt;
  steam::ItemId id = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const steam::ItemId digit = static_cast<steam::ItemId>(c - '0');
    // Keeps id * 10 + digit within UINT64_MAX. For example, with id 1844674407370955161 and digit
    // 6, (UINT64_MAX - 6) / 10 is 1844674407370955160, so the id is refused; digit 5 passes and
    // yields exactly UINT64_MAX.
    if (id > (UINT64_MAX - digit) / 10) return std::nullopt;
    id = id * 10 + digit;
  }
  // "0" and "000" end up here and are refused. Leading zeros are otherwise accepted, so "007"
  // parses as 7.
  if (id == 0) return std::nullopt;
  return id;
}

// The item's details as the service gives them, when it holds the item.
std::optional<steam::UgcDetails> Details(steam::ItemId id) {
  std::optional<steam::UgcDetails> details;
  steam::CallResult<steam::UgcDetailsResult> call;
  call.Set(steam::RequestUGCDetails(id, 0), [&](const steam::UgcDetailsResult& result, bool ioFailure) {
    if (!ioFailure && result.details.result == steam::kResultOk) details = result.details;
  });
  steam::RunCallbacks();
  // Ends the title buffer with a terminator, so Quoted can read it as a C string even when the
  // service filled every byte.
  if (details) details->title[sizeof details->title - 1] = '\0';
  return details;
}

bool Installed(steam::ItemId id) { return (steam::GetItemState(id) & steam::kItemStateInstalled) != 0; }

std::string Quoted(const steam::UgcDetails& details) { return std::string("\"") + details.title + "\""; }

int List(std::ostream& out) {
  const std::vector<steam::ItemId> items = steam::GetAppItems();
  std::vector<steam::ItemId> subscribed(steam::GetNumSubscribedItems());
  // The vector is sized from the count, then cut to the number of ids actually written.
  subscribed.resize(steam::GetSubscribedItems(subscribed.data(), static_cast<uint32_t>(subscribed.size())));
  if (items.empty() && subscribed.empty()) {
    out << "The local Workshop holds no items yet: upload a folder with VantrelWorkshop.\n";
    return kSubscriptionsOk;
  }
  const auto isSubscribed = [&](steam::ItemId id) {
    return std::find(subscribed.begin(), subscribed.end(), id) != subscribed.end();
  };
  out << "ID                    SUBSCRIBED  TITLE\n";
  const auto line = [&](steam::ItemId id, const std::string& title) {
    std::string number = std::to_string(id);
    // Pads the id to the 22-column ID heading. No id is longer than 20 digits, so nothing is cut.
    number.resize(22, ' ');
    out << number << (isSubscribed(id) ? "yes         " : "no          ") << title << "\n";
  };
  for (const steam::ItemId id : items) {
    const std::optional<steam::UgcDetails> details = Details(id);
    std::string title = details ? Quoted(*details) : std::string("\"\"");
    // Items without installed content are listed, but marked, because the game lists only
    // installed content.
    if (!Installed(id)) title += " (no content yet)";
    line(id, title);
  }
  // Subscriptions to items the Workshop no longer holds can still be ended.
  for (const steam::ItemId id : subscribed) {
    // Subscribed ids missing from the app's items still get a row, so they can be found and
    // unsubscribed.
    if (std::find(items.begin(), items.end(), id) == items.end()) line(id, "(no longer in the local Workshop)");
  }
  return kSubscriptionsOk;
}

int Subscribe(steam::ItemId id, std::ostream& out, std::ostream& err) {
  // The details are fetched only to quote the title in the message. Without them the message
  // simply leaves the title out.
  const std::optional<steam::UgcDetails> details = Details(id);
  switch (steam::SubscribeItem(id)) {
    case steam::kResultOk: break;
    // The service reports an item it does not hold for this game as file-not-found.
    case steam::kResultFileNotFound:
      err << kName << ": the local Workshop holds no item " << id << " of the game (" << kName
          << " list shows its items).\n";
      return kSubscriptionsFailed;
    default:
      err << kName << ": the subscription could not be stored in the local community service's store (run with "
          << "VANTREL_DEBUG=1 to see why).\n";
      return kSubscriptionsFailed;
  }
  out << "Subscribed to item " << id << (details ? " " + Quoted(*details) : std::string()) << ".";
  if (Installed(id)) {
    out << " The game lists its board sets from its next start, with \"Community Boardsets\" on.\n";
  } else {
    out << " It has no content yet: the game lists it once an upload gives it some.\n";
  }
  return kSubscriptionsOk;
}

int Unsubscribe(steam::ItemId id, std::ostream& out, std::ostream& err) {
  switch (steam::UnsubscribeItem(id)) {
    case steam::kResultOk: out << "The subscription to item " << id << " has ended.\n"; return kSubscriptionsOk;
    case steam::kResultFileNotFound:
      err << kName << ": item " << id << " is not subscribed (" << kName << " list shows the subscriptions).\n";
      return kSubscriptionsFailed;
    default:
      err << kName << ": the subscriptions could not be stored in the local community service's store (run with "
          << "VANTREL_DEBUG=1 to see why).\n";
      return kSubscriptionsFailed;
  }
}

}  // namespace

int RunSubscriptions(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // list takes exactly one argument, and subscribe or unsubscribe exactly two. Empty args print
  // only the usage, without the unknown-command line.
  const bool list = args.size() == 1 && args[0] == "list";
  const bool change = args.size() == 2 && (args[0] == "subscribe" || args[0] == "unsubscribe");
  if (!list && !change) {
    if (!args.empty()) err << kName << ": unknown command line.\n";
    Usage(err);
    return kSubscriptionsUsage;
  }
  std::optional<steam::ItemId> id;
  if (change) {
    id = ParseId(args[1]);
    if (!id) {
      err << kName << ": '" << args[1] << "' is not an item id: the id is a whole number above 0, as " << kName
          << " list shows it.\n";
      return kSubscriptionsUsage;
    }
  }
  // The service starts only after the command line is valid, so a usage error never touches the
  // store. The environment check only chooses which message to print.
  if (!steam::Init(kVantrelAppId)) {
    const char* community = std::getenv("VANTREL_COMMUNITY");
    if (community && std::string(community) == "off") {
      err << kName << ": the community service is switched off (VANTREL_COMMUNITY=off).\n";
    } else {
      err << kName << ": the local community service cannot start: its store folder cannot be made.\n";
    }
    return kSubscriptionsFailed;
  }
  int status;
  if (list) {
    status = List(out);
  } else if (args[0] == "subscribe") {
    status = Subscribe(*id, out, err);
  } else {
    status = Unsubscribe(*id, out, err);
  }
  // Shutdown runs for every command that got past Init, whatever status that command returned.
  steam::Shutdown();
  return status;
}
