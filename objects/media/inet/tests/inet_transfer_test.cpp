// HTTP and FTP members under Wine against the loopback servers that
// inet_peers.py runs (fixed files, all dated 2001-09-09 01:46:40 UTC; an FTP
// listing of a file that old gives only its day).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/vm/vm.h"
#include "objects/media/inet/internet_library_win32.h"
#include "objects/media/inet/tests/inet_script.h"

namespace {

// Drives the script-level HTTP and FTP members and compares both the text a script yields and the
// bytes left on disk. Each fixture reads its peer's port and folders from the environment, skips
// the test when the port is unset, and holds one interpreter whose globals last from one run to
// the next within a test. FtpMembers puts an opening statement before each source given to its
// run, so such a script starts with a new, unconnected ftp object; tests that must keep an earlier
// object call script.run directly.
std::string environment(const char* name)
{
    const char* value = getenv(name);
    // An unset variable becomes an empty text, since building a std::string from a null pointer is
    // undefined; the fixtures take empty as "no peer".
    return value ? value : "";
}

// A Unix path of the peers as this Windows program sees it.
std::string unix_path(const std::string& path)
{
    // Wine maps drive Z: to the Unix root, so /tmp/a becomes Z:\tmp\a.
    std::string windows = "Z:" + path;
    for (char& c : windows)
        if (c == '/') c = '\\';
    return windows;
}

// The same path as a script string literal.
std::string literal(const std::string& path)
{
    std::string out = "'";
    // The script parser reads a backslash as an escape, so each one is doubled: Z:\tmp becomes
    // 'Z:\\tmp'. Quotes are not escaped, so the path must not contain one.
    for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out + "'";
}

// Opens in binary mode so that line ends are not translated. A file that cannot be opened gives
// the same empty text as an empty file, so this cannot tell whether a file exists.
std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The bytes run 3, 10, 17 and so on, wrapping at 256 (index 36 gives 255, index 37 gives 6). A
// shorter result is a prefix of a longer one, which lets the tests of stopped transfers expect
// fixture_bytes(512) from a larger file.
std::string fixture_bytes(size_t size)
{
    std::string bytes;
    for (size_t i = 0; i < size; ++i) bytes += (char)((i * 7 + 3) % 256);
    return bytes;
}

class HttpMembers : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = environment("QV_TEST_HTTP_PORT");
        // A skip in SetUp also keeps the test body from running, so no test sees an empty base.
        if (port.empty()) GTEST_SKIP() << "run through inet_peers.py";
        base = "http://127.0.0.1:" + port + "/";
        download = unix_path(environment("QV_TEST_HTTP_ROOT")) + "\\downloaded.bin";
    }
    std::string run(const std::string& source) { return script.run(source); }
    std::string port, base, download;
    InetScript script;
};

TEST_F(HttpMembers, DownloadSendsProgressAndWritesTheFile)
{
    // The 1300 bytes arrive in blocks of 512, and kind 1 carries the running total: 512, 1024,
    // then 1300 for the last 276 bytes.
    EXPECT_EQ(run("var inet = new Inet(), seen = '';"
                  "inet.onGetUrl = function(kind, text) { seen += kind + ':' + text + ' '; return true; };"
                  "var done = inet.getUrl('" + base + "blob.bin', " + literal(download) + "); done + ' ' + seen"),
              "true 1:512 1:1024 1:1300 ");
    EXPECT_EQ(file_bytes(download), fixture_bytes(1300));
    EXPECT_EQ(TheInternetLibrary().uses, 0);  // loaded for the call, freed after it
}

TEST_F(HttpMembers, HandlerStopsTheDownload)
{
    EXPECT_EQ(run("var inet = new Inet();"
                  "inet.onGetUrl = function(kind, text) { return false; };"
                  "inet.getUrl('" + base + "blob.bin', " + literal(download) + ")"),
              "false");
    // The first block is on disk before the handler is asked, so refusing at once still leaves 512
    // of the 1300 bytes and the partial file is not removed.
    EXPECT_EQ(file_bytes(download), fixture_bytes(512));
}

TEST_F(HttpMembers, OpeningFailureIsAnEvent)
{
    // The failure to connect is reported once as kind 0, and the handler's true does not turn the
    // result into success.
    EXPECT_EQ(run("var inet = new Inet(), kinds = '';"
                  "inet.onGetUrl = function(kind, text) { kinds += kind; return true; };"
                  "var done = inet.getUrl('http://127.0.0.1:1/blob.bin', " + literal(download) + "); done + ' ' + kinds"),
              "false 0");
    // A missing target or an address that is not a string gives undefined rather than false, so a
    // wrong call differs from a failed download.
    EXPECT_EQ(run("typeof Inet.getUrl('" + base + "blob.bin') + typeof Inet.getUrl(1, 'x')"), "undefinedundefined");
}

TEST_F(HttpMembers, QueriesReadTheResponseHead)
{
    // Each member has its own failure value: -1 for size and status, 0 for the time, null for a
    // header. A reply such as 404 is still a status, while -1 means that none was obtained. Months
    // in Date.UTC count from 0, so 8 is September.
    struct Case {
        std::string source, expected;
    } cases[] = {
        {"Inet.getHttpFileSize('" + base + "blob.bin')", "1300"},
        {"Inet.getHttpFileSize('" + base + "nolength')", "-1"},
        {"Inet.getHttpFileStatus('" + base + "blob.bin')", "200"},
        {"Inet.getHttpFileStatus('" + base + "missing')", "404"},
        {"Inet.getHttpFileStatus('ftp://127.0.0.1:" + port + "/blob.bin')", "-1"},
        {"Inet.getHttpFileStatus('http://127.0.0.1:1/')", "-1"},
        {"Inet.getHttpFileLastModifiedTime('" + base + "blob.bin') == Date.UTC(2001, 8, 9, 1, 46, 40)", "true"},
        {"Inet.getHttpFileLastModifiedTime('http://127.0.0.1:1/')", "0"},
        {"Inet.getHttpFileHeader('" + base + "header', 'X-Quorvan-Long-Header-Name')", "a value past twenty bytes"},
        {"Inet.getHttpFileHeader('" + base + "header', 'X-Absent')", "null"},
        {"Inet.getHttpFileSize(5) + ' ' + Inet.getHttpFileHeader('" + base + "header')", "-1 null"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.source), c.expected) << c.source;
}

// A user that holds the library makes the members only count.
TEST_F(HttpMembers, NestedUsersShareOneLoad)
{
    ASSERT_TRUE(LoadInternetLibrary());
    // Taken while this test holds its own use, so the comparison after the script shows whether
    // the members left the loaded module in place.
    HMODULE module = TheInternetLibrary().module;
    EXPECT_EQ(run("Inet.getHttpFileStatus('" + base + "blob.bin') + ' ' + Inet.getUrl('" + base + "blob.bin', " +
                  literal(download) + ")"),
              "200 true");
    EXPECT_EQ(TheInternetLibrary().uses, 1);
    EXPECT_EQ(TheInternetLibrary().module, module);
    // Pairs with the load at the top of the test. The count goes from 1 to 0, and that last
    // release is what clears the module.
    ReleaseInternetLibrary();
    EXPECT_EQ(TheInternetLibrary().uses, 0);
    EXPECT_EQ(TheInternetLibrary().module, nullptr);
}

class FtpMembers : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = environment("QV_TEST_FTP_PORT");
        if (port.empty()) GTEST_SKIP() << "no FTP peer";
        root = unix_path(environment("QV_TEST_FTP_ROOT"));
        local = unix_path(environment("QV_TEST_HTTP_ROOT"));
        // Prepended to the sources by run; it creates the object without connecting, so each
        // script calls ftp.connect() itself when it needs the server.
        open = "var ftp = new Inet().openFtp('ftp://127.0.0.1', " + port + ", 'qv', 'secret', true);";
    }
    std::string run(const std::string& source) { return script.run(open + source); }
    std::string port, root, local, open;
    InetScript script;
};

TEST_F(FtpMembers, BrowsesTheServer)
{
    EXPECT_EQ(run("String(ftp) + ' ' + String(_InetFtp_) + ' ' + typeof ftp.currentDir"),
              "[object Inet.Ftp] [object Inet.Ftp] undefined");  // creating does not connect
    // Listing before connecting gives an object with two empty arrays, so a script can read their
    // lengths without a null check.
    EXPECT_EQ(run("var l = ftp.list(); l.files.length + ' ' + l.folders.length"), "0 0");
    // The files are sorted so that the expected text does not depend on the order of the server's
    // listing.
    EXPECT_EQ(run("ftp.connect(); var l = ftp.list(); l.files.sort(); ftp.currentDir + ' ' + l.files.join(',') + ' / ' +"
                  "l.folders.join(',')"),
              "/ big.bin,empty.txt,hello.txt / sub");
    // The date is checked against the whole of 9 September, because the time of day does not
    // survive the listing.
    EXPECT_EQ(run("ftp.connect(); var i = ftp.getFileInfo('big.bin'); i.size + ' ' + typeof i.modifiedDate + ' ' +"
                  "(i.modifiedDate >= Date.UTC(2001, 8, 9) && i.modifiedDate < Date.UTC(2001, 8, 10))"),
              "1500 number true");
    EXPECT_EQ(run("ftp.connect(); ftp.getFileInfo('absent.txt')"), "null");
    // A relative folder is read back as an absolute path, and assigning a number leaves the
    // current folder as it was.
    EXPECT_EQ(run("ftp.connect(); ftp.currentDir = 'sub'; var here = ftp.currentDir; ftp.currentDir = 5;"
                  "here + ' ' + ftp.currentDir + ' ' + ftp.list().files.join(',')"),
              "/sub /sub inner.txt");
    EXPECT_EQ(run("ftp.connect(); ftp.close(); ftp.createDir('x') + ' ' + ftp.list().files.length"), "false 0");
}

TEST_F(FtpMembers, DownloadsWithPercentEvents)
{
    std::string target = local + "\\from-ftp.bin";
    // Percentages are rounded down: 512 of 1500 bytes is 34.1 and 1024 is 68.2, giving 34, 68 and
    // then 100.
    EXPECT_EQ(run("var seen = ''; ftp.onDownload = function(p) { seen += p + ' '; return true; };"
                  "ftp.connect(); var done = ftp.download('big.bin', " + literal(target) + "); done + ' ' + seen"),
              "true 34 68 100 ");
    EXPECT_EQ(file_bytes(target), fixture_bytes(1500));
    // With a size of zero there is no percentage to work out, so the test accepts either no event
    // or one, but the download must still succeed.
    EXPECT_EQ(run("var n = 0; ftp.onDownload = function(p) { n++; return true; };"
                  "ftp.connect(); var done = ftp.download('empty.txt', " + literal(target) + "); done + ' ' + (n <= 1)"),
              "true true");
    EXPECT_EQ(run("ftp.onDownload = function(p) { return false; };"
                  "ftp.connect(); ftp.download('big.bin', " + literal(target) + ")"),
              "false");
    EXPECT_EQ(run("ftp.connect(); ftp.download('absent.bin', " + literal(target) + ")"), "false");
}

TEST_F(FtpMembers, UploadsAndChangesTheServer)
{
    std::string source = local + "\\blob.bin";
    // The same rounding over 1300 bytes: 39.3 and 78.7 become 39 and 78.
    EXPECT_EQ(run("var seen = ''; ftp.onUpload = function(p) { seen += p + ' '; return true; };"
                  "ftp.connect(); var done = ftp.upload(" + literal(source) + ", 'up.bin'); done + ' ' + seen"),
              "true 39 78 100 ");
    EXPECT_EQ(file_bytes(root + "\\up.bin"), fixture_bytes(1300));
    // Assigning null removes the handler. Had the refusing one stayed in place, the upload would
    // have returned false.
    EXPECT_EQ(run("ftp.onUpload = function(p) { return false; }; ftp.onUpload = null;"
                  "ftp.connect(); typeof ftp.onUpload + ' ' + ftp.upload(" + literal(source) + ", 'up2.bin')"),
              "undefined true");
    // The order matters: the folder must be emptied before it can be removed, and the second
    // removal fails because it is gone. Deleting both uploads also restores the root that
    // BrowsesTheServer lists exactly.
    EXPECT_EQ(run("ftp.connect(); var made = ftp.createDir('made'); var moved = ftp.rename('up.bin', 'made/up.bin');"
                  "var gone = ftp.deleteFile('made/up.bin'); var removed = ftp.removeDir('made');"
                  "var again = ftp.deleteFile('up2.bin');"
                  "[made, moved, gone, removed, again, ftp.removeDir('made')].join(',')"),
              "true,true,true,true,true,false");
}

// A CR or LF in a remote path, user name or password would end the FTP
// command early and run the rest as a command of its own: such texts never
// reach WinINet, and the server's files stay as they were.
TEST_F(FtpMembers, LineBreaksNeverReachTheServer)
{
    std::string target = literal(local + "\\from-ftp.txt"), source = literal(local + "\\blob.bin");
    struct Case {
        std::string source, expected;
    } cases[] = {
        {"ftp.createDir('made\\r\\nDELE hello.txt')", "false"},
        {"ftp.removeDir('sub\\nRMD sub')", "false"},
        {"ftp.deleteFile('big.bin\\r\\nDELE empty.txt')", "false"},
        {"ftp.rename('hello.txt\\r\\nDELE big.bin', 'moved.txt')", "false"},
        {"ftp.rename('hello.txt', 'moved\\rDELE big.bin')", "false"},
        {"ftp.getFileInfo('hello.txt\\r\\nDELE big.bin')", "null"},
        {"ftp.download('hello.txt\\r\\nDELE big.bin', " + target + ")", "false"},
        {"ftp.upload(" + source + ", 'up.txt\\r\\nDELE hello.txt')", "false"},
        {"ftp.currentDir = 'sub\\r\\nDELE hello.txt'; ftp.currentDir", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(run("ftp.connect(); " + c.source), c.expected) << c.source;
    // These call script.run because the account goes to the constructor, whereas run would first
    // open an object with the good account.
    for (const char* account : {"'qv\\r\\nPASS secret', 'secret'", "'qv', 'secret\\r\\nDELE hello.txt'"})
        EXPECT_EQ(script.run("new _InetFtp_('127.0.0.1', " + port + ", " + account + ").connect()"), "false")
            << account;
    EXPECT_EQ(file_bytes(root + "\\hello.txt"), "hello ftp\n");
    EXPECT_EQ(file_bytes(root + "\\big.bin"), fixture_bytes(1500));
    // Asks for attributes, since file_bytes would give an empty text whether empty.txt was there
    // or deleted.
    EXPECT_NE(GetFileAttributesA((root + "\\empty.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA((root + "\\sub").c_str()), INVALID_FILE_ATTRIBUTES);
    // The folder must not exist even under the part of the name before the line break: the call is
    // refused whole, not cut short.
    EXPECT_EQ(GetFileAttributesA((root + "\\made").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A progress handler whose call would nest past the engine's limit is
// dropped, which stops the transfer; the transfer's handle is closed all
// the same, so the connection can start the next one.
TEST_F(FtpMembers, ATransferStoppedAtTheNestingLimitLeavesNothingOpen)
{
    std::string path = local + "\\from-ftp.bin", target = literal(path);
    ASSERT_EQ(run("ftp.onDownload = function(p) { return true; }; ftp.connect()"), "true");
    // The depth at which the handler's call is the one refused: the first
    // block is written, the handler never runs.
    const uint32_t nesting = script.vm->nesting;
    bool stopped = false;
    // Starts one level below the limit and leaves one more level free each time, until the
    // download itself can run but the handler's call cannot.
    for (uint32_t depth = 1; depth <= 8 && !stopped; ++depth) {
        // Removes what an earlier depth wrote, so that the 512 bytes found below come from this
        // attempt.
        DeleteFileA(path.c_str());
        script.vm->nesting = kVmMaxNesting - depth;
        std::string outcome = script.run("ftp.download('big.bin', " + target + ")");
        script.vm->nesting = nesting;
        // Both signs are needed: false alone could mean that the transfer never began, and the
        // handler would have answered true had it run.
        stopped = outcome == "false" && file_bytes(path) == fixture_bytes(512);
    }
    ASSERT_TRUE(stopped) << "no depth at which the handler's call is refused";
    // Uses script.run to keep the same ftp object and connection; run would make a new one and
    // hide a handle left open on the old.
    EXPECT_EQ(script.run("ftp.onDownload = null; ftp.download('hello.txt', " + target + ")"), "true");
    EXPECT_EQ(file_bytes(path), "hello ftp\n");
}

TEST_F(FtpMembers, CreationArguments)
{
    struct Case {
        std::string source, expected;
    } cases[] = {
        {"new _InetFtp_() + ' ' + new _InetFtp_(5) + ' ' + new Inet().openFtp()", "null null null"},
        // Without user and password the server refuses the anonymous login.
        {"var f = new _InetFtp_('127.0.0.1', " + port + "); f.connect()", "false"},
        {"var f = new _InetFtp_('127.0.0.1', " + port + ", 'qv', 'secret', true, 'DIRECT'); f.connect()", "true"},
        {"var f = new _InetFtp_('x://127.0.0.1', " + port + ", 'qv', 'secret'); f.connect()", "true"},
        {"var f = new _InetFtp_('127.0.0.1', 1, 'qv', 'secret'); f.connect()", "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(script.run(c.source), c.expected) << c.source;
}

}  // namespace
