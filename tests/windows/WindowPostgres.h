#pragma once
// The PostgreSQL server of the journal windows' tests, started at the first
// test that asks for it and stopped when the tests end, while the
// application object is still there.

#include "tests/support/PostgresServer.h"

#include <gtest/gtest.h>

#include <memory>

inline std::unique_ptr<PostgresServer>& WindowServerHeld()
{
    static std::unique_ptr<PostgresServer> server;
    return server;
}

inline PostgresServer& Server()
{
    if (!WindowServerHeld())
        WindowServerHeld() = std::make_unique<PostgresServer>();
    return *WindowServerHeld();
}

class StopWindowServer : public testing::Environment {
public:
    void TearDown() override { WindowServerHeld().reset(); }
};
[[maybe_unused]] inline testing::Environment* const stopWindowServer =
    testing::AddGlobalTestEnvironment(new StopWindowServer);
