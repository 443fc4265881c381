// The interface counters end to end. The counters are stated as device
// facts, which stand over the daemon's moving values, so the tables are
// exact.
#include <gtest/gtest.h>

#include <string>

#include "device.h"

using sstest::Device;

namespace {

// Checks the wireless and Ethernet counter tables end to end, with the counters given as device
// facts so every cell is exact. The tables print labels and values in cells of 14 characters, five
// per row, in fixed label order. A redirect writes the table to a device file instead of the
// terminal, and a stopped daemon leaves each cell blank.
const std::string kWlanStats = "show interface wlan 2.4GHz statistics";
const std::string kEthStats = "show interface eth statistics";

const sstest::Settings kCounters = {
    // 18 digits: wider than its cell, it pushes the rest of the line right.
    {"system:monitor:stats:wlan0:wlanRecvUnicastPacket", "123456789012345678"},
    {"system:monitor:stats:wlan0:wlanTransUnicastPacket", "2"},
    {"system:monitor:stats:wlan0:wlanRecvBroadcastPacket", "3"},
    {"system:monitor:stats:wlan0:wlanTransBroadcastPacket", "4"},
    {"system:monitor:stats:wlan0:wlanRecvMulticastPacket", "5"},
    {"system:monitor:stats:wlan0:wlanTransMulticastPacket", "6"},
    {"system:monitor:stats:wlan0:wlanRecvPacket", "7"},
    {"system:monitor:stats:wlan0:wlanTransPacket", "8"},
    {"system:monitor:stats:wlan0:wlanRecvBytes", "99999999999999"},
    {"system:monitor:stats:wlan0:wlanTransBytes", "10"},
    {"system:monitor:radioApStatus:wlan0:numberOfStations", "3"},
    {"system:monitor:stats:lan:lanRecvPacket", "11"},
    {"system:monitor:stats:lan:lanTransPacket", "12"},
    {"system:monitor:stats:lan:lanRecvBytes", "13"},
    {"system:monitor:stats:lan:lanTransBytes", "14"},
};

// Cells are padded to 14 characters, and a value of 14 or more characters gets no padding. So the
// 18 digits run straight into "2", and the 14-digit byte count joins "10".
const std::string kWlanTable = "Rxunipkt      Txunipkt      Rxbrpkt       Txbrpkt       Rxmultipkt    \n"
                               "1234567890123456782             3             4             5             \n"
                               "Txmultipkt    Rxpkt         Txpkt         Rxbytes       Txbytes       \n"
                               "6             7             8             9999999999999910            \n"
                               "NumberOfAssociatedClients\n"
                               "3             \n";

const std::string kEthTable = "Rxpkt         Txpkt         Rxbytes       Txbytes       \n"
                              "11            12            13            14            \n";

TEST(Statistics, Tables)
{
    Device d(kCounters);
    EXPECT_EQ(d.one(kWlanStats), kWlanTable);
    EXPECT_EQ(d.one(kEthStats), kEthTable);
}

TEST(Statistics, FileAndCommandForms)
{
    Device d(kCounters);
    const std::string file = "/tmp/stats";  // a device path: under the root
    // Both redirects write the same file; after the second the file holds only the Ethernet table,
    // so each write replaces the old content.
    EXPECT_EQ(d.one(kWlanStats + " > " + file), "");
    EXPECT_EQ(d.root().read("tmp/stats"), kWlanTable);
    EXPECT_EQ(d.one(kEthStats + " > " + file + " | cat"), kEthTable);
    EXPECT_EQ(d.root().read("tmp/stats"), kEthTable);
}

// No daemon: every counter is an empty cell, the client count's label too.
TEST(Statistics, EveryCounterMissing)
{
    Device d;
    d.daemon().stop();
    // 70 blanks are five empty cells. The client-count row and its label row are each one 14-blank
    // cell.
    const std::string blanks(70, ' ');
    EXPECT_EQ(d.one(kWlanStats), "Rxunipkt      Txunipkt      Rxbrpkt       Txbrpkt       Rxmultipkt    \n" + blanks +
                                     "\n"
                                     "Txmultipkt    Rxpkt         Txpkt         Rxbytes       Txbytes       \n" +
                                     blanks + "\n" + std::string(14, ' ') + "\n" + std::string(14, ' ') + "\n");
}

TEST(Statistics, EthernetSilentInClientMode)
{
    Device d(kCounters);
    // Client mode silences only the Ethernet counters; the wireless table is unchanged.
    d.put({{sstest::kW + "apMode", "5"}});
    EXPECT_EQ(d.one(kEthStats), "");
    EXPECT_EQ(d.one(kWlanStats), kWlanTable);
}

}  // namespace
