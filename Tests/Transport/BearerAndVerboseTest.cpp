// Bearer tokens on the wire, and a verbose log that never shows credentials.
#include "LoopbackHttpServer.h"
#include "Transport/CardDavClient.h"
#include "Transport/VerboseLog.h"

#include <gtest/gtest.h>

namespace {

TEST(BearerToken, SentAsAuthorizationWhateverTheWordsCase) {
    loopback::HttpServer server;
    CardDavClient client;
    for (const char* word : {"bearer", "Bearer", "BEARER"}) {
        client.set_auth(word, "", "tok.123-abc");
        EXPECT_TRUE(client.sends_credentials());
        client.get_vcard(server.baseUrl() + "/c1.vcf");
        EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer tok.123-abc") << word;
    }
    // A user name is no part of it.
    client.set_auth("bearer", "alice", "tok");
    client.get_vcard(server.baseUrl() + "/c1.vcf");
    EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer tok");
}

TEST(BearerToken, RefusedTokenIsAPlain401) {
    loopback::HttpServer server;
    server.enqueue({401, {"WWW-Authenticate: Bearer error=\"invalid_token\""}, ""});
    CardDavClient client;
    client.set_auth("bearer", "", "expired");
    EXPECT_EQ(client.get_addressbookitems(server.baseUrl() + "/book/").status, 401);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(VerboseLog, CredentialsAreHidden) {
    EXPECT_EQ(withCredentialsHidden("GET / HTTP/1.1\r\nHost: h\r\nAuthorization: Bearer tok\r\n"
                                    "authorization:Basic YWxpY2U6cw==\r\n"
                                    "Proxy-Authorization: Basic cHU6cHc=\r\nAuthorization: x\r\n"
                                    "X-Authorization: stays\r\n\r\n"),
              "GET / HTTP/1.1\r\nHost: h\r\nAuthorization: Bearer [hidden]\r\n"
              "authorization:Basic [hidden]\r\nProxy-Authorization: Basic [hidden]\r\n"
              "Authorization: [hidden]\r\nX-Authorization: stays\r\n\r\n");

    loopback::HttpServer server;
    CardDavClient client;
    client.set_verbose(true);
    client.set_auth("bearer", "", "secret-token-42");
    testing::internal::CaptureStderr();
    client.get_vcard(server.baseUrl() + "/c1.vcf");
    client.set_auth("basic", "alice", "wonderland");
    client.get_vcard(server.baseUrl() + "/c1.vcf");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("> GET /c1.vcf HTTP/1.1\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Authorization: Bearer [hidden]\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Authorization: Basic [hidden]\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("< HTTP/1.1 200 OK"), std::string::npos) << log;
    EXPECT_EQ(log.find("secret-token-42"), std::string::npos);
    EXPECT_EQ(log.find("YWxpY2U6d29uZGVybGFuZA=="), std::string::npos);
    // The credentials did go to the server.
    EXPECT_EQ(server.lastRequest().header("Authorization"), "Basic YWxpY2U6d29uZGVybGFuZA==");
}

} // namespace
