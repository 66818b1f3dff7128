// Writes the seed corpus of every fuzz target from valid inputs: the project-file fixtures,
// a small generated project, the simulated server's answers for its demo project (reads,
// writes, account calls and a whole download), the frames it sends on the stream, the
// firmware files of every kind, the built-in parameter schema, the device table fixture, the
// files the application writes to remember servers and logins, and the inputs kept under
// tests/fixtures/fuzz.
//
// Usage: morvande-fuzz-seeds OUTPUT_FOLDER (one sub-folder per target is filled).

#include "project/binaryjson.h"
#include "project/recentdatamanager.h"
#include "simserver/firmwarebuilder.h"
#include "simserver/simdemo.h"
#include "simserver/simserver.h"
#include "support/fuzzentries.h"
#include "support/ktvbuilder.h"
#include "support/largeproject.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <cstdio>

namespace {

// Gathers valid inputs from fixtures, generators and the simulated server, and stores each as one
// file below the output folder. main sets g_output once, before the collectors run, and every
// collector hands its bytes to writeSeed, which puts them in the sub-folder named after the
// target. Several targets take more than one kind of input, so their seeds begin with a line that
// says what follows, such as a member's path or the name of a server call. Collections of members
// travel as text in which a line starting with "== " opens each member. Most collectors stand
// alone, but the order of steps inside serverSeeds and recentDataSeeds matters.
QString g_output;

// Equal bytes for one target get the same name and so end up as a single file, which lets the
// collectors overlap without filling the corpus with duplicates. The same bytes written for two
// targets stay apart, because the folder differs.
void writeSeed(const QString &target, const QByteArray &bytes)
{
    const QString folder = g_output + QLatin1Char('/') + target;
    // An existing folder counts as success for mkpath, so it can be called for each seed without a
    // check.
    QDir().mkpath(folder);
    // Named by content, as libFuzzer names what it adds.
    const QString name = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    QFile file(folder + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened gives the same empty array as an empty file; a caller that has
    // to tell them apart must check for itself.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray compact(const QJsonDocument &document)
{
    // The compact form holds no raw line break, since breaks inside strings are escaped. The
    // line-based seeds rely on this: a document always fills exactly one line.
    return document.toJson(QJsonDocument::Compact);
}

// The members of one project in the text form the project-file target reads.
QByteArray memberList(const QList<QPair<QString, QByteArray>> &members)
{
    QByteArray text;
    // A member "a.json" holding {} becomes "== a.json", a line break, {} and another line break.
    // The closing break is added whatever the content ends with, so that the next header starts on
    // a line of its own.
    for (const auto &member : members)
        text += "== " + member.first.toUtf8() + '\n' + member.second + '\n';
    return text;
}

QList<QPair<QString, QByteArray>> fixtureMembers(const QString &folder)
{
    QList<QPair<QString, QByteArray>> members;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // Paths are kept relative to the folder, so a seed carries names like
        // "tdoa/schedules.json" and nothing of where the fixtures lie on this machine.
        members.append({QDir(folder).relativeFilePath(path), readFile(path)});
    }
    // QDirIterator promises no order. Sorting by path gives the member list and the archive the
    // same bytes on each run, and thereby the same file name in writeSeed.
    std::sort(members.begin(), members.end());
    return members;
}

// Each project is written in three ways: as member-list text, as archive bytes, and member by
// member with the path on the first line. The fixture project and the generated one share the same
// pair type, so a single loop serves both.
void projectFileAndMemberSeeds()
{
    const QString fixtures = TestEnvironment::fixturePath(QStringLiteral("projectfile"));
    QList<QList<QPair<QString, QByteArray>>> projects{fixtureMembers(fixtures + QStringLiteral("/demo"))};

    // Small counts keep the seeds short, which matters because a fuzzer mutates and replays short
    // inputs far faster than long ones.
    LargeProject::Size size;
    size.sites = 1;
    size.areas = 2;
    size.anchors = 6;
    size.nodes = 10;
    size.trackables = 4;
    size.zones = 2;
    size.zoneVertices = 4;
    size.schedules = 2;
    size.connectorsPerSchedule = 4;
    size.imageBytes = 64;
    const LargeProject generated(size);
    QList<QPair<QString, QByteArray>> generatedMembers;
    // The generator gives JSON documents while the fixtures give bytes; compacting them here lets
    // both go through the loops below.
    for (const auto &member : generated.members())
        generatedMembers.append({member.first, compact(member.second)});
    projects.append(generatedMembers);

    // qAsConst keeps the loop from detaching the list, which a non-const Qt container may do when
    // iterated.
    for (const auto &members : qAsConst(projects)) {
        writeSeed(QStringLiteral("projectfile"), memberList(members));
        // A new archive for each project, filled while its members are written one by one; its
        // bytes may be taken only after the last add.
        KtvBuilder archive;
        for (const auto &member : members) {
            archive.add(member.first, member.second);
            writeSeed(QStringLiteral("member"), member.first.toUtf8() + '\n' + member.second);
        }
        writeSeed(QStringLiteral("projectfile"), archive.bytes());
    }
    // These members are seeded singly and are not put together as a project, neither as text nor
    // as an archive.
    for (const auto &member : fixtureMembers(fixtures + QStringLiteral("/older")))
        writeSeed(QStringLiteral("member"), member.first.toUtf8() + '\n' + member.second);

    // The schedules' text forms on their own.
    for (const auto &members : qAsConst(projects)) {
        for (const auto &member : members) {
            if (member.first != QLatin1String("tdoa/schedules.json"))
                continue;
            // Text that does not parse, or a missing key, ends in an empty array through Qt's
            // defaults, so the loop below then does nothing.
            const QJsonArray schedules = QJsonDocument::fromJson(member.second).object().value("tdoa_schedules").toArray();
            for (const QJsonValue &schedule : schedules) {
                const QString content = schedule.toObject().value("content").toString();
                // A comma marks plain text, as the Base64 alphabet has none. "0,a,b" is written as
                // it stands, while "MCxhLGI=" has no comma and is decoded to the same five bytes,
                // so that the target sees the schedule itself and not its wrapping.
                if (!content.isEmpty())
                    writeSeed(QStringLiteral("schedule"), content.contains(QLatin1Char(','))
                                                              ? content.toUtf8()
                                                              : QByteArray::fromBase64(content.toLatin1()));
            }
        }
    }
}

void scheduleSeeds()
{
    // Rows after version 2 have seven fields, and the last may be a decimal such as 3.25; rows
    // after version 3 in the next seed have eight, ending in a whole number such as 3000.
    writeSeed(QStringLiteral("schedule"), "#version 2\n0,a,b,0,2,0,3.25\n1,b,c,1,1,1,31.75\n2,c,c,2,0,0,0");
    writeSeed(QStringLiteral("schedule"), "#version 3\n0,a,b,4,1,1,0,3000\n1,a,c,4,0,1,1,250\n2,b,c,5,0,2,0,0");
    // Gathers the irregular cases in one input: CRLF line ends, a comment, a blank line, a second
    // version line halfway through and a row of only four fields.
    writeSeed(QStringLiteral("schedule"), "#version 3\r\n# comment\r\n\r\n0,a,b,7,1,0,0,63750\r\n#version 2\r\n1,a,b,3");
}

// What the simulator answers for its demo project, in the form the server-answer target
// reads, and the requests that asked for it in the form the request target reads.
void serverSeeds()
{
    SimServer server;
    const QString project = server.seedDemo();
    const QString token = server.issueToken(QString::fromLatin1(SimDemo::AdminEmail));

    struct Ask {
        const char *name;
        const char *method;
        const char *path;
        QByteArray body;
    };
    const QByteArray login = compact(QJsonDocument(QJsonObject{{"email", SimDemo::AdminEmail}, {"password", SimDemo::Password}}));
    // The name becomes the first line of the answer's seed and the header of its section in the
    // download, so it has to be one the server-answer target knows; the path is only what the
    // simulator is asked.
    const QList<Ask> asks{
        {"login", "POST", "/api/auth/log_in.json", login},
        {"companies", "GET", "/api/companies/", {}},
        {"projects", "GET", "/api/projects/", {}},
        {"wshost", "GET", "/api/wshost", {}},
        {"packages", "GET", "/api/packages.json", {}},
        {"locations", "GET", "/api/locations/", {}},
        {"sublocations", "GET", "/api/sublocations/", {}},
        {"floorplans", "GET", "/api/floorplans/", {}},
        {"anchors", "GET", "/api/anchors/", {}},
        {"track_obj", "GET", "/api/track_obj/", {}},
        {"nodes", "GET", "/api/nodes/", {}},
        {"zones", "GET", "/api/zones/", {}},
        {"tdoa/schedules", "GET", "/api/tdoa/schedules/", {}},
        {"tdoa/settings", "GET", "/api/tdoa/settings/", {}},
        {"location_service_coverage", "GET", "/api/location_service_coverage/", {}},
        {"it_diagram_items", "GET", "/api/it_diagram_items/", {}},
        {"anchor_assoc", "GET", "/api/anchor_assoc/", {}},
        {"track_assoc", "GET", "/api/track_assoc/", {}},
    };
    QByteArray pipelined;
    QByteArray download;
    struct Write {
        QByteArray name;
        QByteArray path;
        QByteArray uid;
        QByteArray json;
        // Taken from SimRequest itself, so that the headers of a read can be kept for the later
        // writes whatever their container type is.
        decltype(SimRequest::headers) headers;
    };
    QList<Write> writes;
    for (const Ask &ask : asks) {
        SimRequest request;
        request.method = QString::fromLatin1(ask.method);
        request.target = QString::fromLatin1(ask.path);
        // None of these paths has a query, so target and path are the same text.
        request.path = request.target;
        request.body = ask.body;
        // The direct call to the simulator needs the real token and project of this run. The raw
        // request further down carries placeholders instead, so these values do not get into its
        // headers.
        request.headers = {{"X-User-Email", SimDemo::AdminEmail}, {"X-User-Token", token.toUtf8()},
                           {"X-User-Project", project.toUtf8()}, {"Content-Type", "application/json"}};
        QByteArray body;
        server.answer(request, &body);
        writeSeed(QStringLiteral("serveranswer"), QByteArray(ask.name) + '\n' + body);
        // Only reads belong to a download, so the login answer, the one POST in the list, is left
        // out.
        if (request.method == QLatin1String("GET"))
            download += "== " + QByteArray(ask.name) + '\n' + body + '\n';

        // The same request from the test account that the request target signs in with.
        QByteArray raw = QByteArray(ask.method) + ' ' + ask.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        raw += "X-User-Email: @EMAIL@\r\nX-User-Token: @TOKEN@\r\nX-User-Project: @PROJECT@\r\n";
        // A request without a body gets no Content-Length and ends at the blank line. The length
        // is counted from the body as sent, which contains no placeholders.
        if (!ask.body.isEmpty())
            raw += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(ask.body.size()) + "\r\n";
        raw += "\r\n" + ask.body;
        writeSeed(QStringLiteral("simrequest"), raw);
        pipelined += raw;

        // Each demo item written back as an insert, an update and a delete.
        const QJsonObject list = QJsonDocument::fromJson(body).object();
        // The method is part of the loop condition so that the login answer is not mistaken for a
        // list of items.
        for (auto it = list.begin(); it != list.end() && request.method == QLatin1String("GET"); ++it) {
            // A value that is not an array turns into an empty one and is skipped. Of a filled
            // array only the first item is used, which is enough for one insert, one update and
            // one delete per list.
            const QJsonArray items = it.value().toArray();
            if (items.isEmpty())
                continue;
            const QJsonObject item = items.first().toObject();
            const QByteArray json = compact(QJsonDocument(item));
            const QByteArray uid = item.value("uid").toString().toUtf8();
            // Starts with the break that ends the request line and stops right after
            // "Content-Length: ", so each use must append the number and the blank line itself.
            const QByteArray head = "\r\nX-User-Email: @EMAIL@\r\nX-User-Token: @TOKEN@\r\nX-User-Project: @PROJECT@\r\n"
                                    "Content-Type: application/json\r\nContent-Length: ";
            writeSeed(QStringLiteral("simrequest"), QByteArray("POST ") + ask.path + " HTTP/1.1" + head
                                                        + QByteArray::number(json.size()) + "\r\n\r\n" + json);
            // The uid is appended directly to the path: "/api/zones/" and "z1" give
            // "/api/zones/z1". The insert above has no uid in its path.
            writeSeed(QStringLiteral("simrequest"), QByteArray("PUT ") + ask.path + uid + " HTTP/1.1" + head
                                                        + QByteArray::number(json.size()) + "\r\n\r\n" + json);
            // The 0 completes the Content-Length left open by the shared header text; a delete
            // sends no body.
            writeSeed(QStringLiteral("simrequest"), QByteArray("DELETE ") + ask.path + uid + " HTTP/1.1" + head
                                                        + "0\r\nConnection: close\r\n\r\n");

            // Only remembered here. Sending the writes now would change the demo data that the
            // remaining reads still have to list.
            writes.append({ask.name, ask.path, uid, json, request.headers});
        }
    }
    // What the server answers to those writes, for the client's side of them; asked once
    // every read is done, so that the reads see the whole demo project.
    for (const Write &write : qAsConst(writes)) {
        // The order matters, because all three go to the same server: the update has to come
        // before the delete takes the item away.
        const struct {
            const char *verb;
            const char *method;
            QByteArray path;
        } changes[] = {{"insert", "POST", write.path},
                       {"update", "PUT", write.path + write.uid},
                       {"delete", "DELETE", write.path + write.uid}};
        for (const auto &change : changes) {
            SimRequest request;
            request.method = QString::fromLatin1(change.method);
            request.target = QString::fromUtf8(change.path);
            request.path = request.target;
            request.body = request.method == QLatin1String("DELETE") ? QByteArray() : write.json;
            request.headers = write.headers;
            QByteArray answer;
            server.answer(request, &answer);
            // The first line pairs the verb with the name of the list, for example "insert
            // anchors", which sets these answers apart from those of the reads.
            writeSeed(QStringLiteral("serveranswer"), QByteArray(change.verb) + ' ' + write.name + '\n' + answer);
        }
    }
    // Written after the loop, when the sections of all 17 reads have been collected in the order
    // of the list above.
    writeSeed(QStringLiteral("serveranswer"), "download\n" + download);
    writeSeed(QStringLiteral("serveranswer"), "access_company\n{\"data\":{\"email\":\"admin@kelstane.example\",\"token\":\"t\"}}");
    writeSeed(QStringLiteral("serveranswer"), "neighbors\n{\"anchors\":[{\"uid\":\"anchor-1\",\"neighbors\":[]}]}");
    // These calls are not among the requests made above, so their plain success answer is written
    // by hand.
    for (const char *call : {"open anchor_assoc", "close anchor_assoc", "open track_assoc", "close track_assoc",
                             "write tdoa/settings"})
        writeSeed(QStringLiteral("serveranswer"), QByteArray(call) + "\n{\"success\":true}");
    // All requests of the list back to back in one input, so that the reader has to find where one
    // ends and the next begins. The single-item writes are not part of it.
    writeSeed(QStringLiteral("simrequest"), pipelined);
    // Gives the same array key twice, once with plain brackets and once percent-encoded, in an
    // HTTP/1.0 request.
    writeSeed(QStringLiteral("simrequest"), "GET /api/anchors/neighbors?anchor_uid[]=a&anchor_uid%5B%5D=b HTTP/1.0\r\n"
                                            "X-User-Email: @EMAIL@\r\nX-User-Token: @TOKEN@\r\nX-User-Project: @PROJECT@\r\n\r\n");
    // The JSON is 45 characters long and the three trailing spaces bring it to the announced 48.
    // Whoever edits the body must keep the two in step.
    writeSeed(QStringLiteral("simrequest"), "POST /api/win_message_que/create.json/ HTTP/1.1\r\nX-User-Email: @EMAIL@\r\n"
                                            "X-User-Token: @TOKEN@\r\nX-User-Project: @PROJECT@\r\nContent-Length: 48\r\n\r\n"
                                            "{\"message\":{\"mac\":\"00112233BB01\",\"plist\":{}}}   ");
}

QByteArray notification(const char *channel, const QJsonObject &data)
{
    // notification("pos", {"x":1}) gives
    // {"jsonrpc":"2.0","method":"notify","params":{"data":{"x":1},"subscription":"pos"}};
    // QJsonObject sorts its keys, so the order written here does not show in the output.
    return compact(QJsonDocument(QJsonObject{
            {"jsonrpc", "2.0"}, {"method", "notify"}, {"params", QJsonObject{{"subscription", channel}, {"data", data}}}}));
}

// Frames as the simulated server sends them to the nodes of the stream target's document.
void streamSeeds()
{
    const QString anchor = QStringLiteral("00112233BB01");
    const QString tag = QStringLiteral("00112233AA01");
    // The two schedules differ in their keys, "sl" and "m" here against "slot" and "margin" in the
    // next, and are sent under different names too, "tdoa_schd" and "tdoa_schedule".
    const QJsonArray schedule1{QJsonObject{{"dir", "S"}, {"addr", "0"}, {"sl", 3}, {"b", 1}, {"d", QJsonArray{1}}, {"m", 3.25}},
                               QJsonObject{{"dir", "D"}, {"addr", "0"}, {"sl", 3}}};
    const QJsonArray schedule2{QJsonObject{{"addr", "0"}, {"slot", 4}, {"sect", 1}, {"dim", 1}, {"et", 0}, {"margin", 3000},
                                           {"x", 1000}, {"y", 2000}, {"z", 2500}}};
    // The last entry is not a notification but a reply with an id and a result, so it is built
    // without the helper.
    const QList<QByteArray> frames{
            notification("pos", QJsonObject{{"mac", tag}, {"x", 1200}, {"y", 3400}, {"z", 1500}, {"sl_id", "area-1"}}),
            notification("param_p", QJsonObject{{"mac", anchor}, {"plist", QJsonObject{{"fw_str", "5.7.2"}, {"tdoa_schd", schedule1}}}}),
            notification("param_p", QJsonObject{{"mac", anchor}, {"plist", QJsonObject{{"tdoa_schedule", schedule2}, {"bat", QJsonObject{{"pr", 50}}}, {"usb", 1}}}}),
            notification("notify", QJsonObject{{"action", "HB"}, {"mac", anchor},
                                               {"plist", QJsonObject{{"parent", tag}, {"bat", 87}, {"charging", false}}}}),
            notification("notify", QJsonObject{{"action", "NA"}, {"mac", "00112233CC01"}, {"ts", 1700000000}}),
            notification("notify", QJsonObject{{"action", "created"}, {"object", "NODE"},
                                               {"plist", QJsonObject{{"uid", "n-9"}, {"mac_address", "00112233DD01"}, {"node_type", "WIN"}}}}),
            notification("notify", QJsonObject{{"action", "updated"}, {"object", "WIN_ANCHOR"},
                                               {"plist", QJsonObject{{"uid", "anchor-1"}, {"node", QJsonObject{{"mac_address", anchor}, {"responsive", true}}}}}}),
            compact(QJsonDocument(QJsonObject{{"jsonrpc", "2.0"}, {"id", 1}, {"result", QJsonArray{"#pos", "#param_p", "#notify"}}})),
    };
    QByteArray all;
    for (const QByteArray &frame : frames) {
        writeSeed(QStringLiteral("stream"), frame);
        // One frame per line works because compact leaves no line break inside a frame.
        all += frame + '\n';
    }
    writeSeed(QStringLiteral("stream"), all);
}

// Firmware files of every kind: images with a block or tags, and packages both as archive
// bytes and in the member-list form.
void firmwareSeeds()
{
    FirmwareBlockImage module;
    module.body = FirmwareBuilder::body(120);
    module.hardware = 0x0701;
    module.git = 0x00ABCDEF;
    module.version = "1.2.3";
    // A copy, so body, git and version stay those of the module image and only the chip, type and
    // hardware set below differ.
    FirmwareBlockImage host = module;
    host.chipId = 2;
    host.firmwareType = 3;
    host.hardware = 0x0712;
    const QByteArray moduleBytes = FirmwareBuilder::blockImage(module);
    const QByteArray hostBytes = FirmwareBuilder::blockImage(host);
    const QByteArray tagged = FirmwareBuilder::taggedImage(7, 1, 0x0ABCDEF1, "2.8.6");
    writeSeed(QStringLiteral("firmware"), moduleBytes);
    writeSeed(QStringLiteral("firmware"), hostBytes);
    writeSeed(QStringLiteral("firmware"), tagged);

    // The file names in firmwareList must stay the same as those in the members list below, since
    // they are all that links a component to its image. The digits of "0712" and "701" likewise
    // repeat the hardware numbers of the two block images.
    const QJsonObject descriptor{
        {"boardId", "0712"}, {"boardName", "Gateway"}, {"versionString", "3.1.0"},
        {"firmwareList", QJsonArray{FirmwareBuilder::component("host.bin", 2, 2, 3, "0"),
                                    FirmwareBuilder::component("module.bin", 1, 0, 1, "701"),
                                    FirmwareBuilder::component("tagged.bin", 3, 0, 0, "701")}}};
    const QList<QPair<QString, QByteArray>> members{
        {"host.bin", hostBytes}, {"module.bin", moduleBytes}, {"tagged.bin", tagged}};
    writeSeed(QStringLiteral("firmware"), FirmwareBuilder::package(descriptor, members));
    // The same shape that memberList produces, with the descriptor put first under the name
    // DESCRIPTOR.
    QByteArray text = "== DESCRIPTOR\n" + compact(QJsonDocument(descriptor)) + '\n';
    for (const auto &member : members)
        text += "== " + member.first.toUtf8() + '\n' + member.second + '\n';
    writeSeed(QStringLiteral("firmware"), text);
}

// Lines as a radio sniffer prints them: received frames in both message forms, range
// exchanges, prompts, status text and the odd broken line.
void snifferSeeds()
{
    const QList<QByteArray> lines{
            "#URX r=41880534120100341201 l=10 lqi=200\r\n",
            "#URX r=41c8053412cdabefcdab8967452301 l=15 lqi=7\n",
            "#URX r=0711050102 l=5 lqi=200\n",
            "#URX r=07112a12ab00cd36010000000200000003000000ffffffff0700010006 l=29 lqi=180\n",
            "abcd> #URX r=07122bfedc0500000006000000f9ffffff0000000000000000000000 l=27 lqi=170\n",
            "#LRX raw=07212c0912ab00cd00fffe00000001000000020500feff0009 l=25\n",
            "@dwrx(r64=QYgFNBIBADQSAQ==,l=10,lqi=5)\n",
            "#URX r=0f112a12ab00cd3600000000000000000000000000000000000000 l=29 lqi=90\n",
            "#URX r=0b9805341234cdab3412785605aabbccdd01020304050607080910111213141516 l=33 lqi=1\n",
            "stat: rx=1024 ovr=0\r\n",
            "#URX r=07zz l=2\n#URX x=[a,b] y=[c\n@dwrx(x=[a,b],y=2)\n",
            "#URX r=07",
    };
    QByteArray all;
    for (const QByteArray &line : lines) {
        writeSeed(QStringLiteral("sniffer"), line);
        all += line;
    }
    writeSeed(QStringLiteral("sniffer"), all);
    // Bare frames for the frame decoder's own readers.
    for (const char *frame : {"4188053412cdab7856", "071105", "1111000a000b", "0b9805341234cdab3412785618aabbccdd0102030405060708"})
        writeSeed(QStringLiteral("sniffer"), QByteArray::fromHex(frame));
}

void schemaSeeds()
{
    // The leading colon makes this a path into Qt's resources, so the schema is read from this
    // program itself and not from disk.
    writeSeed(QStringLiteral("schema"), readFile(QStringLiteral(":/config/rtls")));
    // A schema with a single parameter, giving the fuzzer a short start beside the full one.
    writeSeed(QStringLiteral("schema"), "version = \"rtls-1.0.0\";\njson = { hw_param = ( { num = 1; name = \"Firmware\"; "
                                        "jname = \"fw_str\"; format = \"STR\"; readonly = true; size = 16; } ); };\n");
}

void deviceTableSeeds()
{
    writeSeed(QStringLiteral("devicetable"),
              readFile(TestEnvironment::fixturePath(QStringLiteral("devicetypes/cbids.json"))));
}

// The files the application itself writes when it remembers a server and a login.
void recentDataSeeds()
{
    // The first Shut comes before GetInstance and the second before anything is read back, so that
    // the stored data is not read while the manager is still in use here.
    RecentDataManager::Shut();
    RecentDataManager *recent = RecentDataManager::GetInstance();
    recent->setServer(QStringLiteral("http://127.0.0.1:8765"));
    recent->setCredential(QString::fromLatin1(SimDemo::AdminEmail), QStringLiteral("http://127.0.0.1:8765/"),
                          QString::fromLatin1(SimDemo::Password));
    // A login without server or password, so the remembered data holds a bare entry beside a full
    // one.
    recent->setCredential(QStringLiteral("installer@kelstane.example"), QString(), QString());
    RecentDataManager::Shut();
    writeSeed(QStringLiteral("recentdata"), "credentials\n" + readFile(RecentDataManager::passwordFilePath()));
    // The setting holds Base64 text; the seed gets the decoded bytes. A default QSettings finds
    // its place through the application's names, which is why the identity has to be set before
    // this runs.
    const QByteArray blob = QByteArray::fromBase64(QSettings().value(QStringLiteral("RecentManager/data")).toByteArray());
    writeSeed(QStringLiteral("recentdata"), "recent\n" + blob);
    // Here a login is one string, with the server after a slash when there is one; the second
    // entry has none.
    const QJsonObject legacy{{"servers", QJsonArray{"http://127.0.0.1:8765"}},
                             {"logins", QJsonArray{"admin@kelstane.example/127.0.0.1:8765", "installer@kelstane.example"}}};
    writeSeed(QStringLiteral("recentdata"), "legacy\n" + BinaryJson::ToBinaryData(legacy));
}

void keptInputs()
{
    const QDir root(TestEnvironment::fixturePath(QStringLiteral("fuzz")));
    for (const QString &target : FuzzEntries::targetNames()) {
        // Only files directly in the target's folder are taken. A target without such a folder
        // simply yields none, so a new target needs no entry here.
        QDirIterator files(root.filePath(target), QDir::Files);
        while (files.hasNext())
            writeSeed(target, readFile(files.next()));
    }
}

// CSV files as spreadsheets and the exports write them: encodings, line ends, quoting.
void csvSeeds()
{
    // Holds a quoted cell with a comma in it, empty cells, a comment row and letters outside
    // ASCII, so that each variant below puts all of these to the test.
    const QString table = QStringLiteral("Name,HW MAC,Type,X,Y,Z\n"
                                         "Hall A,aabbccddeeff,bridge,1200,300,2500\n"
                                         "\"Hall, east\",,ANCHOR,0,0,0\n"
                                         "# comment\n"
                                         "K\u00f6ln S\u00fcd,112233445566,4,,,\n");
    writeSeed(QStringLiteral("csv"), table.toUtf8());
    // The table with a UTF-8 byte order mark and CRLF line ends. QString(table) makes a copy
    // because replace changes the string in place.
    writeSeed(QStringLiteral("csv"), QByteArray("\xEF\xBB\xBF") + QString(table).replace('\n', QStringLiteral("\r\n")).toUtf8());
    // Bare carriage returns as line ends. The two umlauts exist in Latin-1 and take one byte each
    // there, which is not valid UTF-8.
    writeSeed(QStringLiteral("csv"), QString(table).replace('\n', QLatin1Char('\r')).toLatin1());
    // The comma inside the quoted cell is replaced as well, so that cell still contains the
    // separator and still depends on its quotes.
    writeSeed(QStringLiteral("csv"), QString(table).replace(',', QLatin1Char(';')).toLatin1());
    QByteArray utf16("\xFF\xFE", 2);
    for (const QChar c : table) {
        // Low byte first, to agree with the byte order mark FF FE: the letter N, 0x004E, is
        // written as 4E 00.
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    writeSeed(QStringLiteral("csv"), utf16);
    // Mixes a tab, quotes in the middle of a cell and a quote that stays open, because the pair on
    // the next line reads as one escaped quote under the usual CSV rules.
    writeSeed(QStringLiteral("csv"), QByteArray("a\tb \"x\"\"y\" ,\"open\n\"\"\n,,\n"));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    // Read before QApplication is made, because that constructor may take arguments it recognises
    // out of argv.
    g_output = QString::fromLocal8Bit(argv[1]);
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::setApplicationIdentity();
    projectFileAndMemberSeeds();
    scheduleSeeds();
    serverSeeds();
    streamSeeds();
    firmwareSeeds();
    snifferSeeds();
    schemaSeeds();
    deviceTableSeeds();
    recentDataSeeds();
    csvSeeds();
    // May overlap with what the collectors above wrote, since equal content lands in the same
    // file.
    keptInputs();
    return 0;
}
