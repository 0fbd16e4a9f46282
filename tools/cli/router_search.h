// The routers one search found, and the one a command names: by address, or by name.
//
// Credentials go only to a router the user named by its address. Whoever answers the search in
// a router's place chooses the challenge, and the digest it is then sent can be attacked offline
// for the password; so a search, and a name (which a locked router tells only once unlocked),
// never make the client unlock anything.
#pragma once

#include "completion_inbox.h"
#include "credentials.h"

#include "quaystone/quaystone.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qscli {

class RouterSearch {
  public:
    explicit RouterSearch(bool json) : json_(json) {}
    ~RouterSearch() { KZV_Cleanup(); }
    RouterSearch(const RouterSearch &) = delete;
    RouterSearch &operator=(const RouterSearch &) = delete;

    // Tells from the routers accepted so far whether the caller has what it needs.
    using Enough = std::function<bool(const std::vector<RouterRecord> &)>;

    // One discovery of up to max routers; false after reporting a failure. It ends as soon as
    // `enough` says so (the library's search then goes on by itself, unwatched), or else when
    // the library's search ends.
    bool discover(int max, const Enough &enough = {});

    struct Found {
        RouterRecord *router = nullptr;
        int status = 0; // the exit status when there is no router
    };
    // Whether `key` names one of records without credentials: then a search may stop once it
    // has that router. A locked router tells its name only after the whole search.
    static bool names(const std::string &key, const std::vector<RouterRecord> &records);

    // The router `key` names; one named by its address is given the credentials when it asks
    // for them. Reports why there is none.
    Found lookup(const std::string &key, const std::optional<Credentials> &c);

    std::vector<RouterRecord> &records() { return records_; }
    CompletionInbox &inbox() { return inbox_; }

  private:
    // KZV_SetPassword on a locked record; the record then holds the router's information.
    int32_t unlock(RouterRecord &r, const Credentials &c);

    bool json_;
    CompletionInbox inbox_;
    std::vector<RouterRecord> records_;
};

// The search's completion message.
constexpr uint32_t kFindMessage = 1034;

} // namespace qscli
