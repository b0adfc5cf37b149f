// The settings page's choice of lookup service, against loopback servers.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "loopback_server.h"
#include "settings/settings.h"
#include "ui/pages/settings/lookup_service_card.h"
#include "ui/window/window_fixture.h"

namespace qv::ui {
namespace {

using testing::waitUntil;

// The helpers drive the card through its own save and testConnection, then wait for its saving or
// testing flag to drop, so every check reads a finished result.
class LookupServiceCardTest : public testing::WindowTest {
protected:
    LookupServiceCard& card() {
        // No Q_OBJECT of its own: found by name, then cast.
        auto* found = dynamic_cast<LookupServiceCard*>(
            c().settingsPage->findChild<QWidget*>(QStringLiteral("lookupServiceCard")));
        // EXPECT_NE is used because gtest's ASSERT macros can only return from functions returning
        // void.
        EXPECT_NE(found, nullptr);
        return *found;
    }
    QString result() { return card().result()->text(); }
    // Saves the field's address, waiting for the write's answer.
    void save() {
        card().save();
        // save() returns before the write is answered, and the saving flag stays set until that
        // answer arrives through the event loop.
        ASSERT_TRUE(waitUntil([&] { return !card().saving(); }));
    }
    // The card tags its result label with an "importance" property. These tests expect "danger"
    // for refusals and failures and "success" for a good answer.
    QString importance() { return card().result()->property("importance").toString(); }
    // Types `url` and tests it, waiting for the answer.
    void test(const QString& url) {
        card().field()->setText(url);
        card().testConnection();
        ASSERT_TRUE(waitUntil([&] { return !card().testing(); }));
    }
};

TEST_F(LookupServiceCardTest, RefusesAddressesTheKeyMustNotGoToAndStoresTheRest) {
    open();
    // Each address here must be refused: a file scheme, a script scheme, plain http to a LAN
    // address, plain http to a public name, https with user info, and https with no host.
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "http://192.168.1.20:8787",
                             "http://lookup.example.com", "https://user@lookup.example.com", "https://"};
    for (const char* url : refused) {
        card().field()->setText(QString::fromUtf8(url));
        save();
        EXPECT_EQ(importance(), QStringLiteral("danger")) << url;
        EXPECT_TRUE(result().startsWith(QStringLiteral("apiclient: "))) << result().toStdString();
        // A refusal leaves the stored base URL empty and puts an apiclient-prefixed message in the
        // result.
        EXPECT_EQ(c().store->BaseURL(), "") << url;
    }
    card().field()->setText(QStringLiteral("  https://lookup.example.com/ "));
    save();
    EXPECT_EQ(c().store->BaseURL(), "https://lookup.example.com");
    EXPECT_EQ(card().field()->text(), QStringLiteral("https://lookup.example.com"));
    EXPECT_EQ(result(), QStringLiteral("Saved: lookups go to https://lookup.example.com."));

    card().field()->setText(QStringLiteral("http://127.0.0.1:8787"));
    save();
    EXPECT_EQ(c().store->BaseURL(), "http://127.0.0.1:8787");
    // An empty field clears the stored URL, which the card reports as the built-in service.
    card().field()->clear();
    save();
    EXPECT_EQ(c().store->BaseURL(), "");
    EXPECT_EQ(result(), QStringLiteral("Saved: lookups go to the built-in service."));
}

TEST_F(LookupServiceCardTest, TextTypedWhileASaveIsWrittenStays) {
    open();
    card().field()->setText(QStringLiteral(" https://lookup.example.com/ "));
    card().save();
    // The write's answer comes through the event loop, so this lands first.
    card().field()->setText(QStringLiteral("https://other.exa"));
    ASSERT_TRUE(waitUntil([&] { return !card().saving(); }));
    // The store gets the text as it stood when save was called, while the field keeps the later
    // typing instead of being overwritten with the saved form.
    EXPECT_EQ(c().store->BaseURL(), "https://lookup.example.com");
    EXPECT_EQ(card().field()->text(), QStringLiteral("https://other.exa"));
    EXPECT_EQ(result(), QStringLiteral("Saved: lookups go to https://lookup.example.com."));
}

// One loopback server answers the version path with JSON naming a latest version. The other
// answers with HTML, or with a bare status code.
TEST_F(LookupServiceCardTest, TestConnectionSaysWhatTheServiceAnswered) {
    qv::testing::LoopbackServer service;
    service.server().Get("/v1/app/version", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"latest_version":"1.1.0","download_url":"https://quorvalan.com/downloads"})",
                        "application/json");
    });
    service.start();
    // Any web server: it answers, but not as a lookup service does.
    qv::testing::LoopbackServer other;
    other.server().Get("/v1/app/version", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html>hello</html>", "text/html");
    });
    // Under /sNNN/ the server answers with status NNN.
    other.server().Get(R"(/s(\d+)/v1/app/version)", [](const httplib::Request& req, httplib::Response& res) {
        // req.matches[1] holds the digits captured by the path pattern, so /s503/v1/app/version
        // replies with status 503 and an empty body.
        res.status = std::stoi(req.matches[1].str());
    });
    other.start();
    open();

    const QString url = QString::fromStdString(service.url());
    test(url);
    EXPECT_EQ(result(), url + QStringLiteral(" answers: a lookup service, which names 1.1.0 as the latest version of "
                                             "Quorvalan Scanner."));
    EXPECT_EQ(importance(), QStringLiteral("success"));
    EXPECT_EQ(c().store->BaseURL(), "") << "a test stores nothing";

    const QString web = QString::fromStdString(other.url());
    // Results are compared by prefix, so anything after the given start, such as the connection
    // error after "http: ", is not checked.
    struct Case {
        QString url;
        QString text;  // what the result begins with
    };
    const Case cases[] = {
        {web + QStringLiteral("/s404"),
         web + QStringLiteral("/s404 answers, but is not a lookup service: it has no version to give (HTTP 404).")},
        {web + QStringLiteral("/s503"), web + QStringLiteral("/s503 answers, but not with its version (HTTP 503).")},
        {web, web + QStringLiteral(" answers, but not as a lookup service: updatecheck: the answer is not a JSON object")},
        {QStringLiteral("http://127.0.0.1:1"), QStringLiteral("No answer from http://127.0.0.1:1: http: ")},
    };
    // Every failure, whether a 404, a 503, a non-JSON body or no answer on port 1, is expected to
    // be marked as danger.
    for (const Case& c : cases) {
        test(c.url);
        EXPECT_TRUE(result().startsWith(c.text)) << result().toStdString();
        EXPECT_EQ(importance(), QStringLiteral("danger"));
    }
}

}  // namespace
}  // namespace qv::ui
