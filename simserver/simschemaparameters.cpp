/*
 * Makes up believable values for the parameters in a fixed table, so that a simulated node can
 * answer a read of each of them. Each table row pairs a parameter with a format text, an optional
 * default and the kind of node that has it. A lookup finds the row, checks the node's type, and
 * builds an object, a one-element array or a single value from the format. The values come from a
 * hash of the node's id and the field's name, so no state is stored and repeated reads agree.
 */
#include "simserver/simschemaparameters.h"

#include "simserver/simnodes.h"

#include <QJsonArray>
#include <QStringList>
#include <QVector>

#include <initializer_list>

namespace {

// Tells which "node_type" has a parameter: Anchors stands for "WIN" and Tags for "TO", as
// hasParameter() translates them. AllNodes sets no condition on the type.
enum NodeKinds { AllNodes, Anchors, Tags };

// One member of an object or array parameter. The texts are string literals in the static table,
// so the pointers stay valid for the life of the program.
struct FieldEntry
{
    // Serves both as the JSON key and as hash input for mix(), so renaming a field also changes
    // the value made up for it.
    const char *name;
    // The kind, then its arguments, separated by "|". "MUL_UINT|250" is the kind MUL_UINT with the
    // argument 250; scalarValue() takes it apart.
    const char *format;
    // A null pointer means no default, and the value is then made up from the node.
    const char *defaultValue;   // as the schema writes it: decimal, hex digits or a name
};

// One parameter of the table. For "OBJECT" and the array formats the value is built from the
// fields; for other formats it is built from the entry's own format and default, and the fields
// stay empty.
struct ParameterEntry
{
    const char *name;
    const char *format;
    const char *defaultValue;
    // Checked by hasParameter() on a read, not when the sources are registered.
    NodeKinds kinds;
    // The order here does not reach the client, since QJsonObject keeps its keys sorted.
    QVector<FieldEntry> fields;
};

// In schema order.
const QVector<ParameterEntry> &entries()
{
    // Built on the first call and kept until the program ends. findEntry() hands out pointers into
    // it, so the table must stay constant. A new format kind used here also needs a branch in
    // scalarValue(), or its value comes out undefined.
    static const QVector<ParameterEntry> table{
        {"txp", "HEXSTRING8", nullptr, AllNodes, {}},
        {"txc", "UINT8", "02", AllNodes, {}},
        {"ant", "HEXSTRING4", "4050", AllNodes, {}},
        {"fbm", "HEXSTRING2", nullptr, AllNodes, {}},
        {"bat", "OBJECT", nullptr, Tags, {{"mv", "UINT16", nullptr}, {"pr", "UINT8", nullptr}}},
        {"nbrs", "ARRAY", nullptr, AllNodes, {{"addr", "HEXSTRING4", nullptr}, {"lqi", "UINT8", nullptr}, {"e", "UINT8", nullptr}}},
        {"tdoa_schd", "ARRAY", nullptr, Anchors, {{"dir", "BYTE_STR|80|D|S", nullptr}, {"addr", "HEXSTRING4", nullptr}, {"sl", "BYTE_UINT|7F", nullptr}, {"b", "SHIFT|4", nullptr}, {"d", "ARR_BIT|0F", nullptr}, {"m", "MUL_DOUBLE|0.25", nullptr}}},
        {"al_bs", "ARRAY", nullptr, Anchors, {{"addr", "HEXSTRING4", nullptr}, {"bias", "INT16", nullptr}, {"lqi", "UINT8", nullptr}}},
        {"al_zv", "OBJECT", nullptr, AllNodes, {{"level", "UINT8", nullptr}, {"zid", "UINT16", nullptr}, {"uid", "STR", nullptr}}},
        {"loc", "OBJECT", nullptr, AllNodes, {{"x", "INT32", nullptr}, {"y", "INT32", nullptr}, {"z", "INT32", nullptr}, {"sl_z", "INT32", nullptr}, {"sl_id", "UINT16", nullptr}}},
        {"hw_info", "OBJECT", nullptr, AllNodes, {{"ver", "UINT8", nullptr}, {"rev", "UINT8", nullptr}, {"hw", "HEXSTRING4", nullptr}, {"fw", "HEXSTRING8", nullptr}, {"cbid", "HEXSTRING4", nullptr}}},
        {"acc", "OBJECT", nullptr, Tags, {{"mode", "VAR_LIST|OFF|MD|MSM|AF", "MD"}}},
        {"bt", "OBJECT", nullptr, AllNodes, {{"mode", "VAR_LIST_WITH_VALUES|OFF=0|SP=1|LE=2|OBS=4|T2T=7|DFU=240", "SP"}}},
        {"usb", "OBJECT", nullptr, AllNodes, {{"pwr", "BYTE_STR|1|ON|OFF", nullptr}, {"data", "BYTE_STR|2|ON|OFF", nullptr}}},
        {"eth_s", "UINT16", nullptr, Anchors, {}},
        {"eth_m", "UINT8", nullptr, Anchors, {}},
        {"eth_ip", "OBJECT", nullptr, Anchors, {{"ip", "IPV4", nullptr}, {"sub", "IPV4", nullptr}, {"route", "IPV4", nullptr}}},
        {"eth_conn_gw", "OBJECT", nullptr, Anchors, {{"ip", "IPV4", nullptr}, {"port", "UINT16", nullptr}}},
        {"eth_st_gw", "OBJECT", nullptr, Anchors, {{"ip", "IPV4", nullptr}, {"port", "UINT16", nullptr}}},
        {"uart_cmd", "BYTE_BOOL|01", nullptr, Anchors, {}},
        {"sf", "OBJECT", nullptr, AllNodes, {{"addr", "HEXSTRING4", nullptr}, {"sfd", "UINT16", nullptr}, {"bcs", "UINT8", nullptr}, {"tdoas", "UINT8", nullptr}, {"bsd", "UINT8", nullptr}, {"tsd", "UINT8", nullptr}}},
        {"sf_info", "OBJECT", nullptr, Anchors, {{"sync_hop", "UINT8", nullptr}, {"b_slot", "UINT8", nullptr}, {"sfsn", "UINT8", nullptr}, {"sync_idle", "UINT8", nullptr}, {"my_bmap", "HEXSTRING4", nullptr}, {"f_bmap", "HEXSTRING4", nullptr}}},
        {"tdoa_schedule", "ARRAY", nullptr, Anchors, {{"slot", "UINT8", nullptr}, {"dim", "BYTE_UINT|03", nullptr}, {"et", "BYTE_SLICE_UINT|5|6", nullptr}, {"sect", "SHIFT|7", nullptr}, {"margin", "MUL_UINT|250", nullptr}, {"addr", "HEXSTRING4", nullptr}, {"x", "INT32", nullptr}, {"y", "INT32", nullptr}, {"z", "INT32", nullptr}}},
        {"sync_nbr", "ARRAY", nullptr, Anchors, {{"addr", "HEXSTRING4", nullptr}, {"sf_sn", "UINT8", nullptr}, {"bsn", "UINT8", nullptr}, {"sync_hop", "UINT8", nullptr}, {"sync_diff", "MUL_INT|16", nullptr}}},
        {"sync_slot", "OBJECT", nullptr, Anchors, {{"addr", "HEXSTRING4", nullptr}, {"slot", "UINT8", nullptr}}},
        {"ota_s", "OBJECT", nullptr, AllNodes, {{"git", "HEXSTRING8", nullptr}, {"crc", "HEXSTRING8", nullptr}, {"page_sz", "UINT16", nullptr}, {"p_t", "UINT16", nullptr}, {"p_r", "UINT16", nullptr}}},
        {"ota_pm", "BASE64", nullptr, AllNodes, {}},
        {"ota_fw", "OBJECT", nullptr, AllNodes, {{"git", "HEXSTRING8", nullptr}, {"crc", "HEXSTRING8", nullptr}, {"size", "UINT32", nullptr}, {"addr", "HEXVAR", nullptr}}},
        {"fw_str", "STR", nullptr, AllNodes, {}},
        {"ota_sect_info", "OBJECT", nullptr, AllNodes, {{"app_gitid", "HEXSTRING8", nullptr}, {"app_crc32", "HEXSTRING8", nullptr}, {"app_size", "UINT32", nullptr}, {"work_size", "UINT32", nullptr}, {"lib_gitid", "HEXSTRING8", nullptr}, {"lib_crc32", "HEXSTRING8", nullptr}, {"lib_size", "UINT32", nullptr}}},
        {"host_fw", "VARIABLE_SIZE_ARRAY", nullptr, Anchors, {{"git", "HEXSTRING8", nullptr}, {"crc", "HEXSTRING8", nullptr}, {"size", "UINT32", nullptr}, {"fw_type", "UINT8", nullptr}, {"fw_str", "STR", nullptr}}},
        {"bt_info", "OBJECT", nullptr, AllNodes, {{"hwid", "HEXSTRING4", nullptr}, {"lib_fwid", "HEXSTRING4", nullptr}, {"app_fwid", "HEXSTRING4", nullptr}, {"dfu_fwid", "HEXSTRING4", nullptr}}},
        {"bt_nbr_cfg", "OBJECT", nullptr, AllNodes, {{"mode", "UINT8", "00"}, {"rep_per", "UINT8", "00"}, {"rssi_th", "INT8", "00"}, {"idle_th", "UINT8", "00"}}},
        {"bt_nbr", "ARRAYVAR", nullptr, AllNodes, {{"mac", "HEXSTRING12", nullptr}, {"rssi", "INT8", nullptr}, {"idle", "UINT8", nullptr}, {"size", "UINT8", nullptr}, {"data", "HEXVAR", nullptr}}},
        {"t2t_cfg", "OBJECT", nullptr, Tags, {{"role", "VAR_LIST|disabled|monitor|announcer", nullptr}, {"alarm_back", "BYTE_BOOL|01", nullptr}, {"pin", "BYTE_SLICE_VAR_LIST|2|3|OFF|SOLID|PULSE", "OFF"}, {"haptic", "BYTE_BOOL|10", nullptr}, {"buzzer", "BYTE_BOOL|20", nullptr}, {"delay", "UINT16", nullptr}, {"distance", "UINT16", nullptr}, {"angle", "MUL_UINT|2", nullptr}, {"alert_distance", "UINT16", nullptr}, {"safe_distance", "UINT16", nullptr}}},
        {"t2t_no_alarm", "ARRAY", nullptr, Tags, {{"mac", "HEXSTRING12", nullptr}}},
        {"vda_event", "OBJECT", nullptr, Tags, {{"event_id", "HEXSTRING8", nullptr}, {"elapsed_time", "UINT16", nullptr}, {"vda_mac", "HEXSTRING12", nullptr}, {"type", "BYTE_SLICE_UINT|0|0", nullptr}, {"ack", "BYTE_SLICE_UINT|1|1", nullptr}, {"reporter", "BYTE_SLICE_UINT|2|2", nullptr}}},
        {"veh_cert", "OBJECT", nullptr, Tags, {{"id", "UINT8", nullptr}}},
        {"driver_lic", "ARRAY", nullptr, Tags, {{"id", "UINT8", nullptr}}},
        {"vda_cfg", "OBJECT", nullptr, Tags, {{"adst", "MUL_UINT|100", nullptr}, {"bdst", "MUL_UINT|100", nullptr}, {"bdly", "UINT16", nullptr}, {"rdst", "MUL_UINT|100", nullptr}}},
        {"nwk_rpl", "OBJECT", nullptr, AllNodes, {{"pref", "HEXSTRING4", nullptr}, {"ver", "UINT8", nullptr}, {"flag", "HEXSTRING2", nullptr}}},
        {"nwk_par", "HEXSTRING16", nullptr, AllNodes, {}},
        {"nwk_br_addr", "IPV6", nullptr, Anchors, {}},
        {"nwk_cfg", "OBJECT", nullptr, AllNodes, {{"router", "BYTE_BOOL|80", nullptr}}},
        {"node_id", "HEXSTRING4", nullptr, AllNodes, {}},
        {"dns_mapper", "STR", nullptr, Anchors, {}},
        {"em_alm", "OBJECT", nullptr, Tags, {{"state", "VAR_LIST|CLEAR|SET", nullptr}}},
        {"slp_tmr", "OBJECT", nullptr, Tags, {{"w_sec", "UINT16", nullptr}, {"s_sec", "UINT32", nullptr}}},
        {"hibernate", "BYTE_BOOL|01", nullptr, Tags, {}},
        {"scr_name", "STR", nullptr, Tags, {}},
        {"scr_gname", "STR", nullptr, Tags, {}},
        {"scr_message", "STR", nullptr, Tags, {}},
        {"dw_lde_cfg", "OBJECT", nullptr, Anchors, {{"ntm", "BYTE_SLICE_UINT|0|4", nullptr}, {"pmult", "BYTE_SLICE_UINT|5|7", nullptr}}},
        {"conf_ts", "UINT8", nullptr, Anchors, {}},
        {"anchor_loc", "OBJECT", nullptr, Anchors, {{"x", "INT32", nullptr}, {"y", "INT32", nullptr}, {"z", "INT32", nullptr}, {"sl_z", "INT32", nullptr}, {"sl_id", "UINT16", nullptr}, {"yaw", "INT16", nullptr}}},
        {"anchor_disp", "OBJECT", nullptr, Anchors, {{"x", "INT32", nullptr}, {"y", "INT32", nullptr}, {"z", "INT32", nullptr}, {"sl_z", "INT32", nullptr}, {"sl_id", "UINT16", nullptr}, {"yaw", "INT16", nullptr}, {"dx", "INT32", nullptr}, {"dy", "INT32", nullptr}, {"dz", "INT32", nullptr}, {"dyaw", "INT16", nullptr}}},
        {"stationary", "BYTE_BOOL|01", nullptr, Tags, {}},
        {"category", "VAR_LIST|unspecified|person|vehicle|asset", nullptr, Tags, {}},
        {"nbr_cnt", "UINT16", nullptr, Anchors, {}},
        {"sync_lost_cnt", "UINT16", nullptr, Anchors, {}},
        {"metric_sync", "OBJECT", nullptr, Anchors, {{"time_m", "UINT16", nullptr}, {"reserved", "UINT8", nullptr}, {"lost_ctr", "UINT16", nullptr}, {"flags", "HEXSTRING2", nullptr}, {"no_b_frames", "UINT16", nullptr}, {"b_tx_errs", "UINT16", nullptr}, {"segm_err_ctr", "UINT8", nullptr}, {"payload", "HEXVAR", nullptr}}},
        {"metric_load", "OBJECT", nullptr, Anchors, {{"time_s", "UINT16", nullptr}, {"reserved", "UINT8", nullptr}, {"cont_load", "UINT8", nullptr}, {"br_dropp_up", "UINT16", nullptr}, {"mac_dropp", "UINT16", nullptr}, {"payload", "HEXVAR", nullptr}}},
        {"mem", "OBJECT", nullptr, AllNodes, {{"mem_addr", "HEXSTRING8", nullptr}, {"len", "UINT8", nullptr}, {"mem", "HEXVAR", nullptr}}},
        {"pe_dbg_mode", "UINT8", "00", Tags, {}},
        {"pe_dbg_unf_pos", "OBJECT", nullptr, Tags, {{"x", "INT32", nullptr}, {"y", "INT32", nullptr}, {"z", "INT32", nullptr}, {"sl", "UINT8", nullptr}, {"range", "MUL_UINT|128", nullptr}, {"ts16", "UINT16", nullptr}}},
        {"pe_dbg_twoa", "ARRAY", nullptr, Tags, {{"addr", "HEXSTRING4", nullptr}, {"lqi", "UINT8", nullptr}, {"sl", "UINT8", nullptr}, {"r_mm", "UINT32", nullptr}}},
        {"pe_dbg_tdoa", "ARRAY", nullptr, Tags, {{"src", "HEXSTRING4", nullptr}, {"dst", "HEXSTRING4", nullptr}, {"r_mm", "UINT32", nullptr}, {"bias", "INT32", nullptr}, {"s_lqi", "UINT8", nullptr}, {"d_lqi", "UINT8", nullptr}}},
        {"pe_dbg_edgechk", "ARRAY", nullptr, Tags, {{"src", "HEXSTRING4", nullptr}, {"dst", "HEXSTRING4", nullptr}, {"x", "INT32", nullptr}, {"y", "INT32", nullptr}}},
        {"pe_dbg_0d", "ARRAY", nullptr, Tags, {{"addr", "HEXSTRING4", nullptr}, {"lqi", "UINT8", nullptr}, {"sl", "UINT8", nullptr}, {"r_mm", "UINT32", nullptr}}},
        {"pe_dbg_1d", "ARRAY", nullptr, Tags, {{"src", "HEXSTRING4", nullptr}, {"dst", "HEXSTRING4", nullptr}, {"lqi", "UINT8", nullptr}, {"sl", "UINT8", nullptr}, {"r_mm", "INT32", nullptr}, {"ra_mm", "INT32", nullptr}, {"rb_mm", "INT32", nullptr}}},
        {"pe_dbg_pd", "ARRAY", nullptr, Tags, {{"addr", "HEXSTRING4", nullptr}, {"lqi", "UINT8", nullptr}, {"sl", "UINT8", nullptr}}},
    };
    return table;
}

// Searches linearly and compares with case, so "TXP" does not find "txp". Returns nullptr for a
// name that is not in the table, which callers test before they use the entry.
const ParameterEntry *findEntry(const QString &name)
{
    for (const ParameterEntry &entry : entries()) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

// A number that differs from node to node and from field to field but stays the same
// between reads.
quint32 mix(int nodeId, const char *name)
{
    // This is the 32-bit FNV-1a hash with the node id mixed into its start value. Unsigned
    // arithmetic wraps on overflow, which the hash relies on. Being free of any per-run seed, it
    // gives the same number after a restart too.
    quint32 hash = 2166136261u ^ quint32(nodeId);
    for (const char *c = name; *c; ++c)
        hash = (hash ^ quint8(*c)) * 16777619u;
    return hash;
}

// The part of a format after its first "|", split.
QStringList formatArguments(const QString &format)
{
    // "VAR_LIST|OFF|MD" gives {"OFF", "MD"}, and "UINT8" gives an empty list. split() returns at
    // least one part even for an empty text, so removeFirst() has something to remove.
    QStringList parts = format.split(QLatin1Char('|'));
    parts.removeFirst();
    return parts;
}

// Makes the value of one field from the kind at the front of its format. A default wins where the
// branch looks at one; otherwise the value derives from the seed, the node or the format's
// arguments. Arguments are read with value(i), which gives an empty string for a missing one
// instead of failing.
QJsonValue scalarValue(const QString &format, const char *defaultValue, const char *name, const QJsonObject &node)
{
    // A node without a "node_id" counts as 0, so nodes lacking an id share the same seeds.
    const int nodeId = node.value(QLatin1String("node_id")).toInt();
    const quint32 seed = mix(nodeId, name);
    const QString fallback = defaultValue ? QString::fromLatin1(defaultValue) : QString();
    const QString kind = format.section(QLatin1Char('|'), 0, 0);
    const QStringList arguments = formatArguments(format);

    if (kind.startsWith(QLatin1String("HEXSTRING"))) {
        // "HEXSTRING" has nine letters, so what follows is the digit count: "HEXSTRING12" gives
        // 12.
        const int digits = kind.mid(9).toInt();
        if (!fallback.isEmpty())
            return fallback.toUpper();
        QString hex;
        // Each round adds eight zero-padded hex digits and derives the next number from the last,
        // wrapping at 32 bits. HEXSTRING12 needs two rounds, 16 digits, which are then cut to 12;
        // HEXSTRING4 needs one round and keeps its first four digits.
        for (quint32 part = seed; hex.size() < digits; part = part * 2654435761u + 1)
            hex += QStringLiteral("%1").arg(part, 8, 16, QLatin1Char('0'));
        return hex.left(digits).toUpper();
    }
    if (kind == QLatin1String("HEXVAR"))
        return QStringLiteral("00");
    // Matches by prefix, so INT8 to UINT32 share one branch. BYTE_UINT and MUL_INT start
    // differently and go on to their own branches below.
    if (kind.startsWith(QLatin1String("INT")) || kind.startsWith(QLatin1String("UINT"))) {
        // The default is read as decimal: "02" becomes the number 2.
        if (!fallback.isEmpty())
            return fallback.toInt();
        // Keeps the number inside the type: 0 to 99 for the 8-bit kinds, where INT8 ends at 127,
        // and 0 to 999 for the wider ones. The seed is unsigned, so the result is not negative.
        const int limit = kind.endsWith(QLatin1String("8")) ? 100 : 1000;
        return int(seed % quint32(limit));
    }
    // Text parameters have no made-up text of their own: "scr_name" and "fw_str" both give the
    // node's "name", or an empty string when it has none.
    if (kind == QLatin1String("STR"))
        return node.value(QLatin1String("name")).toString();
    if (kind == QLatin1String("BASE64"))
        return QStringLiteral("AAAA");
    // The remainders keep the last two parts within 1 to 250 and 2 to 251. Node 300 ends in 300 %
    // 250 + 2 = 52.
    if (kind == QLatin1String("IPV4"))
        return QStringLiteral("10.0.%1.%2").arg(seed % 250 + 1).arg(nodeId % 250 + 2);
    // Takes the low 16 bits of the id, as one IPv6 group holds no more. Node 258 gives
    // "fd00::102".
    if (kind == QLatin1String("IPV6"))
        return QStringLiteral("fd00::%1").arg(nodeId & 0xffff, 0, 16);
    // The arguments are not consulted here: without a default the value is 0 or 1.
    if (kind == QLatin1String("SHIFT") || kind == QLatin1String("BYTE_UINT") || kind == QLatin1String("BYTE_SLICE_UINT"))
        return fallback.isEmpty() ? int(seed % 2) : fallback.toInt();
    // One to four times the factor, so the value is a whole multiple of it: "MUL_UINT|250" gives
    // 250, 500, 750 or 1000.
    if (kind == QLatin1String("MUL_UINT") || kind == QLatin1String("MUL_INT")
        || kind == QLatin1String("MUL_DBL_VIEW_INT"))
        return int(arguments.value(0).toDouble() * (seed % 4 + 1));
    // Kept apart from the integer kinds because the fraction matters: "MUL_DOUBLE|0.25" gives 0.25
    // to 1.0, and a cast to int would turn 0.25 into 0.
    if (kind == QLatin1String("MUL_DOUBLE"))
        return arguments.value(0).toDouble() * (seed % 4 + 1);
    if (kind == QLatin1String("ARR_BIT"))
        return QJsonArray{0};
    if (kind == QLatin1String("VERSION"))
        return QStringLiteral("1.2");
    if (kind == QLatin1String("BYTE_BOOL"))
        return false;
    // The arguments are a number and two names, and the second name is taken: "BYTE_STR|1|ON|OFF"
    // gives "OFF".
    if (kind == QLatin1String("BYTE_STR"))
        return arguments.value(2);
    // Without a default the first choice is taken. In the form with values the part after "=" is
    // dropped, so "OFF=0" gives "OFF"; a plain choice has no "=" and passes through whole.
    if (kind == QLatin1String("VAR_LIST") || kind == QLatin1String("VAR_LIST_WITH_VALUES"))
        return fallback.isEmpty() ? arguments.value(0).section(QLatin1Char('='), 0, 0) : fallback;
    // Two numbers come before the choices, so index 2 is the first choice:
    // "BYTE_SLICE_VAR_LIST|2|3|OFF|SOLID|PULSE" gives "OFF".
    if (kind == QLatin1String("BYTE_SLICE_VAR_LIST"))
        return fallback.isEmpty() ? arguments.value(2) : fallback;
    // Reached for a kind that no branch above knows. Inserting an undefined value into a
    // QJsonObject leaves the key out, so such a field would be absent from its object rather than
    // null.
    return QJsonValue(QJsonValue::Undefined);
}

// Builds one object from a field list. The seed depends on the field's name and not on its
// parameter, so "x" of "loc" and "x" of "anchor_loc" have the same value for one node.
QJsonObject objectValue(const QVector<FieldEntry> &fields, const QJsonObject &node)
{
    QJsonObject object;
    for (const FieldEntry &field : fields)
        object.insert(QLatin1String(field.name),
                      scalarValue(QLatin1String(field.format), field.defaultValue, field.name, node));
    return object;
}

} // namespace

// Registers each name whatever the node type, because a source is asked with the node at hand.
// value() then answers undefined for a node whose type lacks the parameter.
void SimSchemaParameters::registerWith(SimNodes &nodes)
{
    for (const ParameterEntry &entry : entries()) {
        const QString name = QLatin1String(entry.name);
        // The name is captured by value, since the source is called long after this loop has
        // ended. The project is not needed: the value depends on the node alone.
        nodes.registerParameter(name, [name](const SimState::Project &, const QJsonObject &node) {
            return value(name, node);
        });
    }
}

// Gives the names in table order, so reordering the table reorders this list.
QStringList SimSchemaParameters::names()
{
    QStringList out;
    for (const ParameterEntry &entry : entries())
        out.append(QLatin1String(entry.name));
    return out;
}

// A name outside the table gives false for every type. A node whose type is neither "WIN" nor "TO"
// has just the AllNodes parameters.
bool SimSchemaParameters::hasParameter(const QString &name, const QString &nodeType)
{
    const ParameterEntry *entry = findEntry(name);
    if (!entry)
        return false;
    switch (entry->kinds) {
    case Anchors:
        return nodeType == QLatin1String("WIN");
    case Tags:
        return nodeType == QLatin1String("TO");
    case AllNodes:
        break;
    }
    return true;
}

// Combines the lookup, the type check and the building of the value. The node object is only read:
// its "node_id", "node_type" and "name" are what count.
QJsonValue SimSchemaParameters::value(const QString &name, const QJsonObject &node)
{
    const ParameterEntry *entry = findEntry(name);
    // findEntry() runs first so that the entry can be used below; hasParameter() then adds the
    // condition on the node's type.
    if (!entry || !hasParameter(name, node.value(QLatin1String("node_type")).toString()))
        return QJsonValue(QJsonValue::Undefined);
    const QString format = QLatin1String(entry->format);
    if (format == QLatin1String("OBJECT"))
        return objectValue(entry->fields, node);
    // contains() covers "ARRAY", "ARRAYVAR" and "VARIABLE_SIZE_ARRAY" alike. The scalar "ARR_BIT"
    // does not contain the word and goes on to scalarValue(). A list parameter is shown with
    // exactly one element.
    if (format.contains(QLatin1String("ARRAY")))
        return QJsonArray{objectValue(entry->fields, node)};
    // Passing the entry's own name makes two scalar parameters of the same format differ on one
    // node.
    return scalarValue(format, entry->defaultValue, entry->name, node);
}
