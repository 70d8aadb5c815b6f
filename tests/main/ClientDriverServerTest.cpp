// The scene-test driver against the real pellino-server: a start without a
// network gets the no-network dialog, and its button connects once the
// network is back, with the virtual clock kept in step with the connection;
// when the server goes away the clock keeps going while the client retries.
#include <gtest/gtest.h>

#include <string>

#include "e2e/rpc/ServerProcess.h"
#include "net/ServerManager.h"
#include "support/ClientDriver.h"

using namespace pellino;
using pellino::testing::ClientDriver;
using pellino::testing::ServerProcess;

TEST(ClientDriverWithServer, TheNoNetworkDialogConnectsOnceTheNetworkIsBack) {
    ServerProcess server;
    ASSERT_TRUE(server.Start()) << server.Error();
    ClientDriver::Options o;
    o.firstScene.clear();
    o.roomServer = server.Address();
    o.payloadKey = ServerProcess::Key;
    o.networkReachable = false;
    o.wallCapSeconds = 8.0;  // a stalled clock would need far longer for the last wait
    ClientDriver d(o);
    ASSERT_TRUE(d.Started());
    auto* manager = net::ServerManager::TryInstance();
    ASSERT_NE(manager, nullptr);

    bool connected = false;
    std::string failure;
    manager->Connect([&] { connected = true; }, [&](std::string why) { failure = std::move(why); });
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.IsShown("InfoDialog"); }, 2, "the no-network dialog"));
    EXPECT_EQ(d.Text("TxtMessage"), "Please check internet connection!");
    EXPECT_FALSE(connected);

    d.SetNetworkReachable(true);
    ASSERT_TRUE(d.Tap("BtnAction"));
    const double start = d.Now();
    ASSERT_TRUE(d.AdvanceUntil([&] { return connected; }, 10, "the room connection")) << failure;
    // Frames wait for the connection's real work, so it takes few of them
    // however slow the machine is.
    EXPECT_LT(d.Now() - start, 2.0);
    EXPECT_FALSE(d.IsShown("InfoDialog"));
    // The caller of Connect hides the "Connecting" loader; it is still up here.
    EXPECT_TRUE(d.IsShown("LoaderDialog"));

    // The server goes away: the connection waits out its retries in real
    // time, and the game clock goes on meanwhile instead of stalling.
    server.Stop();
    const double lost = d.Now();
    EXPECT_TRUE(d.AdvanceUntil([&] { return d.Now() - lost >= 1.0; }, 2, "a second of game time while reconnecting"));
}
