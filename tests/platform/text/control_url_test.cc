#include "platform/text/control_url.h"

#include <gtest/gtest.h>

#include <string>

namespace movaro::platform {
namespace {

using std::nullopt;

TEST(ControlUrlTest, SplitsTheRfc3986Examples) {
  // RFC 3986 section 1.1.2 (the URN renamed, of the same form).
  struct Case {
    const char* text;
    UrlParts parts;
  };
  const Case cases[] = {
      {"ftp://ftp.is.co.za/rfc/rfc1808.txt",
       {"ftp", nullopt, "ftp.is.co.za", nullopt, "/rfc/rfc1808.txt", nullopt,
        nullopt}},
      {"http://www.ietf.org/rfc/rfc2396.txt",
       {"http", nullopt, "www.ietf.org", nullopt, "/rfc/rfc2396.txt", nullopt,
        nullopt}},
      {"ldap://[2001:db8::7]/c=GB?objectClass?one",
       {"ldap", nullopt, "[2001:db8::7]", nullopt, "/c=GB", "objectClass?one",
        nullopt}},
      {"mailto:John.Doe@example.com",
       {"mailto", nullopt, nullopt, nullopt, "John.Doe@example.com", nullopt,
        nullopt}},
      {"news:comp.infosystems.www.servers.unix",
       {"news", nullopt, nullopt, nullopt, "comp.infosystems.www.servers.unix",
        nullopt, nullopt}},
      {"tel:+1-816-555-1212",
       {"tel", nullopt, nullopt, nullopt, "+1-816-555-1212", nullopt, nullopt}},
      {"telnet://192.0.2.16:80/",
       {"telnet", nullopt, "192.0.2.16", "80", "/", nullopt, nullopt}},
      {"urn:example:animal:ferret:nose:4.1.2",
       {"urn", nullopt, nullopt, nullopt, "example:animal:ferret:nose:4.1.2",
        nullopt, nullopt}},
      // Section 3's example, with every component.
      {"foo://example.com:8042/over/there?name=ferret#nose",
       {"foo", nullopt, "example.com", "8042", "/over/there", "name=ferret",
        "nose"}},
      {"https://user:pw@h:/p?#", {"https", "user:pw", "h", "", "/p", "", ""}},
      {"file:///etc/hosts",
       {"file", nullopt, "", nullopt, "/etc/hosts", nullopt, nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<UrlParts> parts = parseUrl(c.text);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->scheme, c.parts.scheme);
    EXPECT_EQ(parts->userinfo, c.parts.userinfo);
    EXPECT_EQ(parts->host, c.parts.host);
    EXPECT_EQ(parts->port, c.parts.port);
    EXPECT_EQ(parts->path, c.parts.path);
    EXPECT_EQ(parts->query, c.parts.query);
    EXPECT_EQ(parts->fragment, c.parts.fragment);
  }
}

TEST(ControlUrlTest, AcceptsTheRfc3986ResolutionExamples) {
  // RFC 3986 section 5.4: the base, every reference of 5.4.1 and 5.4.2, and
  // the target URIs they resolve to.
  const char* const references[] = {
      "http://a/b/c/d;p?q",
      // 5.4.1 normal examples.
      "g:h",
      "g",
      "./g",
      "g/",
      "/g",
      "//g",
      "?y",
      "g?y",
      "#s",
      "g#s",
      "g?y#s",
      ";x",
      "g;x",
      "g;x?y#s",
      "",
      ".",
      "./",
      "..",
      "../",
      "../g",
      "../..",
      "../../",
      "../../g",
      // 5.4.2 abnormal examples.
      "../../../g",
      "../../../../g",
      "/./g",
      "/../g",
      "g.",
      ".g",
      "g..",
      "..g",
      "./../g",
      "./g/.",
      "g/./h",
      "g/../h",
      "g;x=1/./y",
      "g;x=1/../y",
      "g?y/./x",
      "g?y/../x",
      "g#s/./x",
      "g#s/../x",
      "http:g",
      // Targets.
      "http://a/b/c/g",
      "http://a/b/c/g/",
      "http://a/g",
      "http://g",
      "http://a/b/c/d;p?y",
      "http://a/b/c/g?y",
      "http://a/b/c/d;p?q#s",
      "http://a/b/c/g#s",
      "http://a/b/c/g?y#s",
      "http://a/b/c/;x",
      "http://a/b/c/g;x",
      "http://a/b/c/g;x?y#s",
      "http://a/b/c/",
      "http://a/b/",
      "http://a/b/g",
      "http://a/",
      "http://a/b/c/g.",
      "http://a/b/c/.g",
      "http://a/b/c/g..",
      "http://a/b/c/..g",
      "http://a/b/c/g/h",
      "http://a/b/c/h",
      "http://a/b/c/g;x=1/y",
      "http://a/b/c/y",
      "http://a/b/c/g?y/./x",
      "http://a/b/c/g#s/../x",
  };
  for (const char* reference : references) {
    EXPECT_TRUE(parseUrl(reference).has_value()) << reference;
  }
}

TEST(ControlUrlTest, SplitsRelativeReferences) {
  std::optional<UrlParts> network = parseUrl("//g");
  ASSERT_TRUE(network.has_value());
  EXPECT_EQ(network->scheme, nullopt);
  EXPECT_EQ(network->host, "g");
  EXPECT_EQ(network->path, "");

  std::optional<UrlParts> query = parseUrl("?y");
  ASSERT_TRUE(query.has_value());
  EXPECT_EQ(query->host, nullopt);
  EXPECT_EQ(query->path, "");
  EXPECT_EQ(query->query, "y");

  std::optional<UrlParts> schemeLike = parseUrl("http:g");
  ASSERT_TRUE(schemeLike.has_value());
  EXPECT_EQ(schemeLike->scheme, "http");
  EXPECT_EQ(schemeLike->host, nullopt);
  EXPECT_EQ(schemeLike->path, "g");

  // A "?" inside the fragment belongs to the fragment.
  std::optional<UrlParts> fragment = parseUrl("g#s?t");
  ASSERT_TRUE(fragment.has_value());
  EXPECT_EQ(fragment->query, nullopt);
  EXPECT_EQ(fragment->fragment, "s?t");
}

TEST(ControlUrlTest, AcceptsIpLiterals) {
  const char* const hosts[] = {
      "[::]",
      "[::1]",
      "[1::]",
      "[1:2:3:4:5:6:7:8]",
      "[1:2:3:4:5:6:7::]",
      "[::2:3:4:5:6:7:8]",
      "[1:2:3:4:5:6:1.2.3.4]",
      "[::ffff:192.0.2.128]",
      "[FEDC:BA98::7654:3210]",
      "[v1.fe80::a+en1]",
      "[V7.x]",
  };
  for (const char* host : hosts) {
    const std::string url = std::string("https://") + host + ":443/";
    std::optional<UrlParts> parts = parseUrl(url);
    ASSERT_TRUE(parts.has_value()) << url;
    EXPECT_EQ(parts->host, host);
    EXPECT_EQ(parts->port, "443");
  }
}

TEST(ControlUrlTest, RefusesTextOutsideTheGrammar) {
  const char* const refused[] = {
      "https://exa mple.com/",         // space
      " https://example.com",          // leading space
      "https://example.com/ ",         // trailing space
      "https://exämple.com/",          // non-ASCII
      "https://example.com/ä",         // non-ASCII in the path
      "https://example.com/%zz",       // bad percent-encoding
      "https://example.com/%4",        // cut-short percent-encoding
      "https://example.com/%",         // lone percent sign
      "https://ex%2.com/",             // bad percent-encoding in the host
      "https://example.com:80a/",      // letter in the port
      "https://example.com:-1/",       // sign in the port
      "https://a@b@example.com/",      // second "@"
      "https://us[er@example.com/",    // "[" in user information
      "https://example.com/[x]",       // brackets in the path
      "https://example.com/a\\b",      // backslash
      "https://example.com/#a#b",      // "#" inside the fragment
      "https://example.com/?a b",      // space in the query
      "https://example.com/<>",        // angle brackets
      "https://example.com/\"",        // quotation mark
      "https://exam^ple.com/",         // caret in the host
      "https://[::1/",                 // unterminated literal
      "https://[::1]x/",               // text after the literal
      "https://[]/",                   // empty literal
      "https://[1:2:3:4:5:6:7:8:9]/",  // nine pieces
      "https://[1:2:3:4:5:6:7]/",      // seven pieces, no "::"
      "https://[1::2::3]/",            // two "::"
      "https://[1:2:3:4:5:6:7:8::]/",  // "::" with eight pieces
      "https://[12345::]/",            // five hex digits
      "https://[::1.2.3.256]/",        // IPv4 octet above 255
      "https://[::1.2.3.04]/",         // leading zero in an octet
      "https://[1.2.3.4::]/",          // IPv4 before "::"
      "https://[::g]/",                // not hexadecimal
      "https://[:1]/",                 // single leading colon
      "https://[1:]/",                 // single trailing colon
      "https://[v.x]/",                // IPvFuture without version
      "https://[v1.]/",                // IPvFuture without text
      "https://[v1x]/",                // IPvFuture without "."
      "1https://example.com/",         // scheme must start with a letter
      "://example.com",                // empty scheme
      "a:b/c:d#e#f",                   // "#" inside the fragment
      "this:that/%",                   // bad percent-encoding
      "./x:y?%",                       // bad percent-encoding in a query
      "x:y/\x01",                      // control character
  };
  for (const char* text : refused) {
    EXPECT_FALSE(parseUrl(text).has_value()) << text;
    EXPECT_FALSE(isValidControlUrl(text)) << text;
  }
  EXPECT_FALSE(parseUrl(std::string("https://h/\0", 11)).has_value());
}

TEST(ControlUrlTest, ControlUrlRule) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"https://control.example.com", true},
      {"https://control.example.com/", true},
      {"https://control.example.com:8443/mesh/v1", true},
      {"https://control.example.com:/", true},  // empty port
      {"https://control.example.com:0", true},
      {"https://192.0.2.16:443", true},
      {"https://[2001:db8::7]:443/", true},
      {"https://control.example.com/a%20b;c=d/@:", true},
      {"https://control-1.example.com/", true},
      {"https://ex%41mple.com/", true},  // percent-encoded host, kept as is
      {"http://control.example.com", false},
      {"HTTPS://control.example.com", false},
      {"Https://control.example.com", false},
      {"https://control.example.com/?", false},  // empty query
      {"https://control.example.com/?a=b", false},
      {"https://control.example.com/#", false},  // empty fragment
      {"https://control.example.com/#top", false},
      {"https://user@control.example.com/", false},
      {"https://user:secret@control.example.com/", false},
      {"https://:secret@control.example.com/", false},
      {"https://user:@control.example.com/", false},
      {"https://@control.example.com/", false},  // empty user information
      {"https://", false},
      {"https:///path", false},              // empty host
      {"https://:443/", false},              // empty host with a port
      {"https:control.example.com", false},  // no authority
      {"https:/control.example.com", false},
      {"//control.example.com", false},  // no scheme
      {"control.example.com", false},
      {"wss://control.example.com", false},
      {"https", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isValidControlUrl(c.text), c.valid) << c.text;
  }
}

}  // namespace
}  // namespace movaro::platform
