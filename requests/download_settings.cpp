/*
 * Fills in the server, login and related settings for fetching remove requests, subscriptions and
 * bounces. Each entry point resets the caller's settings, loads its server and stops with
 * kNoServer when the host is empty, then settles the login. Zero means success; after any other
 * result the settings may be partly filled and should not be used.
 */
#include "requests/download_settings.h"

#include "config/configuration.h"
#include "config/options.h"
#include "config/server_settings.h"
#include "platform/text.h"
#include "requests/remove_request_judge.h"
#include "requests/requests_errors.h"

namespace kestrom::requests {

namespace {

// The profile's login in place of the POP3 section's.
int UseProfileLogin(const config::ConfigStore& store, Ui& ui, const QString& list,
                    net::ServerSettings& server) {
    server.user = Trim(StripNull(config::GetSubscribeUser(store, ui, list)));
    // Cleared before the user check, so the section's password never stays beside a profile's
    // missing user.
    server.password.clear();
    if (server.user.isEmpty()) return kNoUser;
    server.password = Trim(StripNull(config::GetSubscribePwd(store, ui, list)));
    return 0;
}

}  // namespace

int GetRemoveDownloadSettings(const config::ConfigStore& store, Ui& ui,
                              const QString& requestTarget, DownloadSettings& settings) {
    settings = {};
    settings.server = config::GetIncomingServer(store);
    if (settings.server.host.isEmpty()) return kNoServer;
    const QString target = Trim(requestTarget);
    // Any target but the global one is taken as a list name, and removeOption then keeps its
    // default.
    if (target != kGlobalRemove) return UseProfileLogin(store, ui, target, settings.server);
    settings.removeOption = config::GetRemoveOption(store);
    // An option above 1 is itself the result: 2 returns 2, before the login is checked. Callers
    // must tell it from the error codes.
    if (settings.removeOption > 1) return settings.removeOption;
    settings.server.user = Trim(settings.server.user);
    if (settings.server.user.isEmpty()) return kNoUser;
    settings.server.password = Trim(settings.server.password);
    return 0;
}

int GetSubscriptionSettings(const config::ConfigStore& store, Ui& ui, const QString& list,
                            DownloadSettings& settings) {
    settings = {};
    settings.server = config::GetIncomingServer(store);
    if (settings.server.host.isEmpty()) return kNoServer;
    return UseProfileLogin(store, ui, Trim(list), settings.server);
}

int GetBounceDownloadSettings(const config::ConfigStore& store, DownloadSettings& settings) {
    settings = {};
    settings.server = config::GetBounceServer(store);
    if (settings.server.host.isEmpty()) return kNoServer;
    settings.server.user = Trim(settings.server.user);
    if (settings.server.user.isEmpty()) return kNoUser;
    config::OptionsValues identity;
    config::GetIdentityOptions(store, identity);
    // Blank addresses are skipped and repeats are kept. ReadBounce accepts such a list so that
    // these are not mistaken for failed recipients.
    for (const QString& a :
         {identity.fromAddr, identity.replyTo, config::GetRemoveRequestsAddress(store),
          config::GetBounceAddress(store)}) {
        if (!Trim(a).isEmpty()) settings.ownAddresses << Trim(a);
    }
    return 0;
}

}  // namespace kestrom::requests
