// Connecting to a real CardDAV server (Radicale on loopback) the way a FileMaker script does.
#include "ConnectedPlugin.h"
#include "Functions/Sessions.h"
#include "LoopbackProxy.h"
#include "PluginStateReset.h"
#include "SelfSignedCertificate.h"

#include <filesystem>
#include <gtest/gtest.h>

TEST(ConnectionRadicale, RightAndWrongPasswords) {
    ConnectedPlugin plugin;
    EXPECT_EQ(session().root_address_url, plugin.server.baseUrl() + "/alice/");
    EXPECT_EQ(plugin.host.call("CardDav_LastError").number(), 0);

    plugin.host.call("CardDav_SetAuth",
                     {Arg::text("basic"), Arg::text("alice"), Arg::text("wrong")});
    EXPECT_EQ(plugin.host.call("CardDav_Connect").error, 24);
    EXPECT_EQ(plugin.host.call("CardDav_LastError").number(), 24);
    // The home found before stays in use.
    EXPECT_EQ(session().root_address_url, plugin.server.baseUrl() + "/alice/");

    // Without credentials the server refuses as well.
    plugin.host.call("CardDav_SetAuth", {Arg::text(""), Arg::text("alice"), Arg::text("x")});
    EXPECT_EQ(plugin.host.call("CardDav_Connect").error, 24);
}

TEST(ConnectionRadicale, CertificateCheckOverTls) {
    char dir[] = "/tmp/talvero-cert-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const CertificateFiles files = writeSelfSignedCertificate(dir);
    RadicaleServer::Options options;
    options.certificateFile = files.certificateFile;
    options.keyFile = files.keyFile;
    ConnectedPlugin plugin("contacts", options);
    EXPECT_EQ(session().root_address_url, plugin.server.baseUrl() + "/alice/");

    plugin.host.call("CardDav_SetSsl", {Arg::text("tls1"), Arg::boolean(true)});
    EXPECT_EQ(plugin.host.call("CardDav_Connect").error, 46);
    // The home found before stays known: the listing request itself is refused, not skipped.
    EXPECT_EQ(plugin.host.call("CardDav_GetAddressBooks").error, 46);

    plugin.host.call("CardDav_SetSsl", {Arg::text("tls1")});
    EXPECT_EQ(plugin.host.call("CardDav_Connect").error, 0);
    std::filesystem::remove_all(dir);
}

namespace {

// A request exactly as the plug-in puts it on the wire with basic authentication.
std::string propfind(const std::string& target, const std::string& host, const std::string& body) {
    return "PROPFIND " + target + " HTTP/1.1\r\nHost: " + host +
           "\r\nAuthorization: Basic YWxpY2U6d29uZGVybGFuZA==\r\n"
           "Content-Type: text/xml; charset=utf-8\r\nAccept:  text/xml\r\nDepth:\t1\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

TEST(ConnectionRadicale, WorkingBaseUrlSendsExactlyTheTwoDiscoveryRequests) {
    RadicaleServer server;
    loopback::DelayProxy wire(static_cast<uint16_t>(server.port()));
    resetPluginState();
    PluginHarness host;
    const std::string hostPort = "127.0.0.1:" + std::to_string(wire.port());
    host.call("CardDav_SetServer", {Arg::text("http://" + hostPort + "/")});
    host.call("CardDav_SetAuth", {Arg::text("basic"), Arg::text("alice"), Arg::text("wonderland")});
    ASSERT_EQ(host.call("CardDav_Connect").error, 0) << server.log();
    EXPECT_EQ(session().root_address_url, "http://" + hostPort + "/alice/");
    EXPECT_EQ(session().cd.server_facts().davRoot, "");
    const std::string allprop =
        "<?xml version='1.0' encoding='utf-8'?><propfind xmlns='DAV:'><allprop/></propfind>";
    const std::string home =
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?> <D:propfind xmlns:D=\"DAV:\" "
        "xmlns:C=\"urn:ietf:params:xml:ns:carddav\"> <D:prop> <D:getetag/> "
        "<C:addressbook-home-set/> <C:principal-address/> <D:displayname/> </D:prop> "
        "</D:propfind>";
    EXPECT_EQ(wire.clientBytes(),
              propfind("/", hostPort, allprop) + propfind("/alice/", hostPort, home));
}

TEST(ConnectionRadicale, UnknownPathIsFollowedUpAtTheWellKnownUrl) {
    ConnectedPlugin plugin;
    plugin.host.call("CardDav_SetServer", {Arg::text(plugin.server.baseUrl() + "/no/such/dav")});
    ASSERT_EQ(plugin.host.call("CardDav_Connect").error, 0) << plugin.server.log();
    // Radicale redirects /.well-known/carddav to its root, which becomes the DAV root.
    EXPECT_EQ(session().cd.server_facts().davRoot, plugin.server.baseUrl() + "/");
    EXPECT_EQ(session().root_address_url, plugin.server.baseUrl() + "/alice/");
    const CallResult books = plugin.host.call("CardDav_GetAddressBooks");
    EXPECT_EQ(books.error, 0);
    EXPECT_EQ(books.text(), plugin.bookUrl + "\r");
}
