#include "http/wire_url.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::http {
namespace {

std::wstring Shown(std::wstring_view url) {
    const auto parts = SplitUrl(url);
    if (!parts) return L"(none)";
    return (parts->secure ? L"s " : L"") + parts->host + L" " + std::to_wstring(parts->port) + L" " + parts->target;
}

TEST(WireUrlTest, SplitsWhatHostsWrite) {
    EXPECT_EQ(Shown(L"http://service.example/p?a=1"), L"service.example 80 /p?a=1");
    EXPECT_EQ(Shown(L"HTTPS://Service.example"), L"s Service.example 443 /");
    EXPECT_EQ(Shown(L"http://host:8080?a=b:c@d/e"), L"host 8080 /?a=b:c@d/e");
    EXPECT_EQ(Shown(L"http://host:/x"), L"host 80 /x");
    EXPECT_EQ(Shown(L"http://[::1]/x"), L"[::1] 80 /x");
    EXPECT_EQ(Shown(L"https://[fe80::1]:444/x"), L"s [fe80::1] 444 /x");
    EXPECT_EQ(Shown(L"http://me:secret@host:81/x@y"), L"host 81 /x@y");
}

TEST(WireUrlTest, RefusesWhatIsNoWebAddress) {
    for (const wchar_t* url :
         {L"", L"http:", L"http://", L"http:///p", L"ftp://host/", L"host/p", L"http://host:0/", L"http://host:65536/",
          L"http://host:99999999999999999999/", L"http://host:8o/", L"http://a b/", L"http://user@/", L"http://:80/"}) {
        EXPECT_EQ(Shown(url), L"(none)") << url;
    }
}

TEST(WireUrlTest, EscapesCharactersBeyondTheFirstPlaneAsOne) {
    EXPECT_EQ(EscapeTarget(L"/?n=\U0001F3E0"), L"/?n=%F0%9F%8F%A0");
    EXPECT_EQ(EscapeTarget(L"/a\r\nb\x7F"), L"/a%0D%0Ab%7F"); // no header can be smuggled in
}

TEST(WireUrlTest, ANumberSignIsAFragmentBeforeTheQueryAndDataInIt) {
    EXPECT_EQ(EscapeTarget(L"/p#top"), L"/p");
    EXPECT_EQ(EscapeTarget(L"/p#top?x"), L"/p");
    EXPECT_EQ(EscapeTarget(L"/p?house=#3&COM=1"), L"/p?house=%233&COM=1");
}

} // namespace
} // namespace quorvex::http
