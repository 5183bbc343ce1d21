#include "platform/text/control_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace movaro::platform {
namespace {

TEST(ControlUrlTest, SplitsIntoComponentsAsWritten) {
  const std::nullopt_t no = std::nullopt;
  const std::pair<std::string, UrlParts> kRows[] = {
      {"foo://example.com:8042/over/there?name=ferret#nose",
       {"foo", no, "example.com", "8042", "/over/there", "name=ferret",
        "nose"}},
      {"ldap://[2001:db8::7]/c=GB?objectClass?one",
       {"ldap", no, "[2001:db8::7]", no, "/c=GB", "objectClass?one", no}},
      {"https://user:pw@h:/p?#", {"https", "user:pw", "h", "", "/p", "", ""}},
      {"file:///etc/hosts", {"file", no, "", no, "/etc/hosts", no, no}},
      {"//g", {no, no, "g", no, "", no, no}},
      {"?y", {no, no, no, no, "", "y", no}},
      {"http:g", {"http", no, no, no, "g", no, no}},
      {"g#s?t", {no, no, no, no, "g", no, "s?t"}},  // '?' in the fragment
  };
  for (const auto& [text, parts] : kRows) {
    EXPECT_EQ(parseUrl(text), parts) << text;
  }
}

void expectVerdicts(bool parses,
                    bool control,
                    std::initializer_list<std::string> texts) {
  for (const std::string& text : texts) {
    EXPECT_EQ(parseUrl(text).has_value(), parses) << text;
    EXPECT_EQ(isValidControlUrl(text), control) << text;
  }
}

TEST(ControlUrlTest, VerdictsOnUrlsAndOtherText) {
  // Control server URLs: any port (even empty) and path; a host in any form
  // the grammar allows, percent-encoded or an IP literal.
  expectVerdicts(
      true, true,
      {"https://control.example.com",
       "https://control.example.com:8443/mesh/v1",
       "https://control.example.com:/", "https://192.0.2.16:443",
       "https://control.example.com/a%20b;c=d/@:", "https://ex%41mple.com/",
       "https://[::]:443/", "https://[1:2:3:4:5:6:7:8]/",
       "https://[1:2:3:4:5:6:7::]/", "https://[::2:3:4:5:6:7:8]/",
       "https://[1:2:3:4:5:6:1.2.3.4]/", "https://[::ffff:192.0.2.128]/",
       "https://[FEDC:BA98::7654:3210]/", "https://[v1.fe80::a+en1]/",
       "https://[V7.x]/"});
  // URLs of no control server: other schemes, user information (even
  // empty), a query or fragment (even empty), no host, and relative
  // references (RFC 3986 section 5.4).
  expectVerdicts(
      true, false,
      {"http://control.example.com", "HTTPS://control.example.com",
       "https://control.example.com/?", "https://control.example.com/#",
       "https://user:secret@control.example.com/",
       "https://@control.example.com/", "https://", "https:control.example.com",
       "//control.example.com", "g:h", "./g", "g;x?y#s", "", "../..",
       "../../../../g", "g;x=1/./y", "g?y/./x", "g#s/../x"});
  // Text outside the grammar.
  expectVerdicts(
      false, false,
      {"https://exa mple.com/", " https://example.com", "1https://example.com/",
       "https://example.com/ ", "https://ex\u00E4mple.com/",
       "https://example.com/%zz", "https://example.com/%4", "https://ex%2.com/",
       "https://example.com:80a/", "https://a@b@example.com/",
       "https://us[er@example.com/", "https://example.com/[x]",
       "https://example.com/#a#b", "https://example.com/?a b",
       std::string("https://h/\0", 11)});
  // IP literals out of shape.
  expectVerdicts(
      false, false,
      {"https://[::1/", "https://[::1]x/", "https://[]/",
       "https://[1:2:3:4:5:6:7:8:9]/", "https://[1:2:3:4:5:6:7]/",
       "https://[1::2::3]/", "https://[1:2:3:4:5:6:7:8::]/",
       "https://[12345::]/", "https://[::1.2.3.256]/", "https://[::1.2.3.04]/",
       "https://[1.2.3.4::]/", "https://[::g]/", "https://[:1]/",
       "https://[1:]/", "https://[v.x]/", "https://[v1.]/", "https://[v1x]/"});
}

}  // namespace
}  // namespace movaro::platform
