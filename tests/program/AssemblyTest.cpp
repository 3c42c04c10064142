#include "app/Program.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Without its windows the assembled program leaves exactly the hooks a front end
// answers empty: every other one of every table is joined by the assembly, so a
// hook added to a table and forgotten in the assembly shows here.
TEST(Assembly, OnlyTheFrontEndsHooksAreLeftForTheWindows)
{
    TempHome home;
    FakeClock clock;
    // A scripted run, so the scenario's hooks are counted too.
    const QString scenario = home.data() + QStringLiteral("/../one-line.scn");
    QFile file(scenario);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("device 0 name=\"Simulated voice line 0\" modes=12\n");
    file.close();
    TelephonyBackend backend;
    ASSERT_TRUE(CreateTelephonyBackend(clock, scenario, backend).ok());
    ASSERT_NE(backend.scenario, nullptr);
    Program program(clock, home.data(), home.settingsFile(), std::move(backend));

    const QStringList missing = program.missingHooks();
    const QSet<QString> left(missing.begin(), missing.end());
    const QStringList& frontEnd = Program::FrontEndHooks();
    EXPECT_EQ(left, QSet<QString>(frontEnd.begin(), frontEnd.end()));
    EXPECT_EQ(left.size(), missing.size()) << "a hook name stands twice";
}

// A table names each hook once, where it is declared, in that order.
TEST(HookList, ATableListsItsEmptyHooksInDeclarationOrder)
{
    struct Table {
        HookList all;
        Hook<void()> First{all, "First"};
        Hook<int(int)> Second{all, "Second"};
        Hook<void(const QString&)> Third{all, "Third"};
    } table;
    table.Second = [](int n) { return n + 1; };

    const std::vector<const char*> missing = table.all.missing();
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_STREQ(missing[0], "First");
    EXPECT_STREQ(missing[1], "Third");
    EXPECT_EQ(table.all.hooks().size(), 3u);
    EXPECT_EQ(table.Second(1), 2);
}

} // namespace
