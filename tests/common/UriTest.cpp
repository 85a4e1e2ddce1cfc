// URI resolution and file URIs, data URIs, and the growing memory stream.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "common/KvDataUri.h"
#include "common/KvMemStream.h"
#include "common/KvUri.h"

namespace {

std::string str(const UnicodeString& s)
{
    // toUTF8String appends to its argument, so the string must start out empty.
    std::string out;
    s.toUTF8String(out);
    return out;
}

UnicodeString U(const std::string& s) { return UnicodeString::fromUTF8(s); }

TEST(UriTest, ResolvesAgainstABase)
{
    // RFC 3986 section 5.4 examples, and the forms documents use.
    const char* base = "http://a/b/c/d;p?q";
    struct Case {
        const char* base;
        const char* ref;
        const char* expected;
    } cases[] = {
        {"file:///tmp/d/x.fo", "img/a.png", "file:///tmp/d/img/a.png"},
        {"file:///tmp/d/x.fo", "../e/b.png", "file:///tmp/e/b.png"},
        {"file:///tmp/d/x.fo", "/etc/c.png", "file:///etc/c.png"},
        {"file:///tmp/d/x.fo", "my file.png", "file:///tmp/d/my%20file.png"},
        {"file:///tmp/d/x.fo", "#frag", "file:///tmp/d/x.fo#frag"},
        {"file:///tmp/d/x.fo", "http://h/p", "http://h/p"},
        {"file:///tmp/d/x.fo", "file:../e/b.png", "file:///tmp/e/b.png"},
        {"file:///tmp/d/x.fo", "file:/etc/c.png", "file:/etc/c.png"},
        {base, "http:g", "http:g"},
        {base, "g", "http://a/b/c/g"},
        {base, "./g", "http://a/b/c/g"},
        {base, "g/", "http://a/b/c/g/"},
        {base, "//g", "http://g"},
        {base, "?y", "http://a/b/c/d;p?y"},
        {base, "g?y#s", "http://a/b/c/g?y#s"},
        {base, "", "http://a/b/c/d;p?q"},
        {base, "../..", "http://a/"},
        {base, "../../../g", "http://a/g"},
        {base, "g;x=1/../y", "http://a/b/c/y"},
        {"", "img/a.png", "img/a.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.ref);
        KvUri b{U(c.base)};
        EXPECT_EQ(str(KvUri(b, U(c.ref)).toString()), c.expected);
    }
}

TEST(UriTest, ConvertsBetweenFileUrisAndLocalPaths)
{
    // kLocalPath takes the text as a file name and not as a URI, so '#' and '%' are ordinary
    // characters here and are written as %23 and %25. That is why there is no fragment and why
    // getLocalPath gives back the same text.
    KvUri path(U("/tmp/a b/c#1%.png"), KvUri::kLocalPath);
    EXPECT_EQ(str(path.toString()), "file:///tmp/a%20b/c%231%25.png");
    EXPECT_TRUE(path.isAbsolute());
    EXPECT_TRUE(path.isFile());
    EXPECT_EQ(str(path.getLocalPath()), "/tmp/a b/c#1%.png");
    EXPECT_EQ(str(path.getExtension()), "png");
    EXPECT_FALSE(path.hasFragment());

    // Auto: an absolute path with no base is a file; a relative text stays relative.
    EXPECT_EQ(str(KvUri(U("/tmp/x.fo")).toString()), "file:///tmp/x.fo");
    KvUri relative(U("img/a.png"));
    EXPECT_FALSE(relative.isAbsolute());
    EXPECT_EQ(str(relative.getLocalPath()), "img/a.png");
    EXPECT_TRUE(KvUri(U("http://h/x")).getLocalPath().isEmpty());
    EXPECT_EQ(str(KvUri(U("file://localhost/tmp/%C3%A9.fo")).getLocalPath()), "/tmp/\xC3\xA9.fo");

    KvUri u(U("file:///tmp/x.pdf#page=3"));
    // removeFragment returns the text after '#' and also changes the URI itself, so the second
    // call finds nothing and returns an empty string.
    EXPECT_EQ(str(u.removeFragment()), "page=3");
    EXPECT_EQ(str(u.toString()), "file:///tmp/x.pdf");
    EXPECT_EQ(str(u.removeFragment()), "");

    // escape keeps a '%' that starts a valid escape, such as %41, and turns one that does not, as
    // in %zz, into %25. unescape leaves %zz as it stands.
    EXPECT_EQ(str(KvUri::escape(U("a b/\xC3\xA9%zz%41"))), "a%20b/%C3%A9%25zz%41");
    EXPECT_EQ(str(KvUri::unescape(U("a%20b%C3%A9%zz"))), "a b\xC3\xA9%zz");
}

TEST(UriTest, KnowsTheSameFileAndWhetherItExists)
{
    std::string dir = ::testing::TempDir() + "dom_uri";
    mkdir(dir.c_str(), 0700);
    std::string file = dir + "/x.fo";
    // The temporary stream closes at the end of the statement, so the byte is in the file before
    // anything below looks for it.
    std::ofstream(file) << "x";
    std::string sharp = dir + "/a#1.png";
    std::ofstream(sharp) << "x";

    KvUri a(U(file), KvUri::kLocalPath);
    // %78 is 'x', and the folder sub is not created here, so the dots have to be worked out in the
    // text of the path: opening it through a missing folder would fail.
    KvUri b(U("file://" + dir + "/./sub/../%78.fo"));
    EXPECT_TRUE(a.isSameFile(b));
    EXPECT_TRUE(KvUri::isSameFile(U(file), U("file://" + dir + "//x.fo")));
    EXPECT_FALSE(a.isSameFile(KvUri(U(dir + "/y.fo"))));
    EXPECT_TRUE(KvUri::isSameFile(U("/nowhere/p/../q.fo"), U("/nowhere/q.fo")));
    EXPECT_TRUE(a.isFileExists());
    EXPECT_FALSE(KvUri(U(dir + "/missing.fo")).isFileExists());

    // A '#' that belongs to a file name is escaped; a real fragment is left alone.
    KvUri base(U(file), KvUri::kLocalPath);
    // a#1.png exists in the folder, so its '#' becomes %23 and the resolved URI is returned; no
    // file called x.fo#1 is made, so that reference keeps its text and stays relative.
    EXPECT_EQ(str(KvUri(base, U("a#1.png"), false).escapeSharpIfExist()), "file://" + dir + "/a%231.png");
    EXPECT_EQ(str(KvUri(base, U("x.fo#1"), false).escapeSharpIfExist()), "x.fo#1");

    ASSERT_TRUE(KvUri(base, U("a%231.png")).getIStream());
    KvUri::ContentInfo info;
    auto in = a.getIStream(&info);
    ASSERT_TRUE(in);
    EXPECT_EQ(info.length, 1);
    EXPECT_FALSE(KvUri(U("http://example.com/x.png")).getIStream());
    EXPECT_FALSE(KvUri(U(dir)).getIStream());
    // rmdir only removes an empty folder, so both files go first.
    std::remove(file.c_str());
    std::remove(sharp.c_str());
    rmdir(dir.c_str());
}

TEST(UriTest, FindsTheFolderBesideTheLibrary)
{
    KvUri folder = KvUri::getModuleUri(U("WemEngine52.dll"), U("hyphenation"));
    ASSERT_TRUE(folder.isFile());
    std::string path = str(folder.getLocalPath());
    EXPECT_EQ(path.substr(path.size() - 12), "/hyphenation");
}

TEST(UriTest, DataUriParts)
{
    // The offset runs from the start of the text to the first character of data: "data:" 5,
    // "image/png" 9, ";base64" 7 and the comma make 22. Leading spaces count as well. The rows
    // without a comma have no data part, so the offset is -1 and the media type empty.
    struct Case {
        const char* text;
        int offset;
        bool base64;
        const char* mediaType;
        int page;
    } cases[] = {
        {"data:image/png;base64,iVBORw0KGgo=", 22, true, "image/png", 0},
        {"data:,hello", 6, false, "text/plain", 0},
        {"  DATA:Application/PDF;name=x;base64,AAAA#page=7", 37, true, "application/pdf", 7},
        {"data:text/plain;charset=utf-8,a%20b", 30, false, "text/plain", 0},
        {"data:image/png;base64", -1, false, "", 0},
        {"file:///x.png", -1, false, "", 0},
        {"", -1, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KvDataUri d(KvUri(), U(c.text));
        EXPECT_EQ(d.getDataOffset(), c.offset);
        EXPECT_EQ(d.isBase64(), c.base64);
        EXPECT_EQ(str(d.getMediaType()), c.mediaType);
        EXPECT_EQ(d.getPageNumber(), c.page);
    }
    EXPECT_EQ(KvDataUri(U("data:;base64,aGVsbG8gd29ybGQ=")).decode(), "hello world");
    EXPECT_EQ(KvDataUri(U("data:text/plain;charset=utf-8,a%20b")).decode(), "a b");
    EXPECT_EQ(str(KvDataUri(U("data:text/plain;charset=utf-8,x")).getCharset()), "utf-8");
    KvUri::ContentInfo info;
    // Four base64 characters carry three bytes, so R0lG is the three letters GIF.
    auto in = KvUri(U("data:image/gif;base64,R0lG")).getIStream(&info);
    ASSERT_TRUE(in);
    std::string bytes((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "GIF");
    EXPECT_EQ(str(info.mediaType), "image/gif");
}

TEST(UriTest, MemStreamGrowsAndRewindsOverASource)
{
    // The 4 passed here is far below the 1000 bytes written, and none may be lost. Reading starts
    // at the first byte even after all that writing, so the read and write positions are separate.
    KvMemStream mem(nullptr, 4);
    for (int i = 0; i < 1000; ++i)
        mem.put(static_cast<char>('a' + i % 26));
    EXPECT_EQ(mem.size(), 1000u);
    std::string head(5, '\0');
    mem.read(head.data(), 5);
    EXPECT_EQ(head, "abcde");
    mem.seekg(26);
    EXPECT_EQ(mem.get(), 'a');

    // The length is no multiple of the 8192 passed below, and only the last byte differs, so a
    // lost or repeated tail would show.
    std::string data(20000, 'x');
    data[19999] = 'y';
    std::istringstream source(data);
    KvMemStream over(&source, 8192);
    std::string all((std::istreambuf_iterator<char>(over)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, data);
    over.clear();
    over.seekg(0);
    EXPECT_EQ(over.get(), 'x');
    over.seekg(0, std::ios::end);
    EXPECT_EQ(static_cast<long>(over.tellg()), 20000);
    over.seekg(19999);
    EXPECT_EQ(over.get(), 'y');
}

} // namespace
