#pragma once
// A schema of its own on the PostgreSQL server that scripts/test starts (libpq's environment names
// it), dropped at the end. Without VELLMOOR_POSTGRES_TESTS the tests skip and say so; with it set to
// "required" a server that cannot be reached fails them.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

class PostgresSchema
{
public:
    PostgresSchema()
    {
        const char* wanted = std::getenv("VELLMOOR_POSTGRES_TESTS");
        m_wanted = wanted != nullptr && *wanted != '\0';
        m_required = m_wanted && std::string(wanted) == "required";
        if (!m_wanted)
            return;
        m_error = "no connection";
        static std::atomic<int> made{0};
        std::random_device random;
        name = "test_" + std::to_string(::getpid()) + "_" + std::to_string(made++) + "_" +
               std::to_string(random() % 100000);
        m_connection = PQconnectdb("");
        if (PQstatus(m_connection) != CONNECTION_OK)
        {
            m_error = PQerrorMessage(m_connection);
            return;
        }
        m_error.clear();
        ready = Execute("SET client_min_messages = warning") && Execute("CREATE SCHEMA " + name);
    }
    ~PostgresSchema()
    {
        if (ready)
            Execute("DROP SCHEMA " + name + " CASCADE");
        PQfinish(m_connection);
    }
    PostgresSchema(const PostgresSchema&) = delete;
    PostgresSchema& operator=(const PostgresSchema&) = delete;

    // The settings that put a store's tables in this schema.
    std::string Settings() const
    {
        return "options='-csearch_path=" + name + " -cclient_min_messages=warning' application_name=" + name;
    }
    // The same for a process of its own, through libpq's environment.
    std::string Environment() const { return "PGOPTIONS=-csearch_path=" + name; }

    // Runs a statement of the test's own.
    bool Execute(const std::string& sql)
    {
        PGresult* result = PQexec(m_connection, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok)
            m_error = PQerrorMessage(m_connection);
        PQclear(result);
        return ok;
    }
    // The first column of the first row, "" when there is none.
    std::string Value(const std::string& sql)
    {
        PGresult* result = PQexec(m_connection, sql.c_str());
        const std::string value = PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
        PQclear(result);
        return value;
    }

    // Why the schema is not there: skipped or failed by the caller (REQUIRE_POSTGRES).
    bool Skips() const { return !m_wanted || (!m_required && !ready); }
    bool Fails() const { return m_required && !ready; }
    const std::string& Error() const { return m_error; }

    std::string name;
    bool ready = false;

private:
    bool m_wanted = false;
    bool m_required = false;
    std::string m_error = "VELLMOOR_POSTGRES_TESTS is not set";
    PGconn* m_connection = nullptr;
};

#define REQUIRE_POSTGRES(schema)                                                                             \
    do                                                                                                       \
    {                                                                                                        \
        if ((schema).Skips())                                                                                \
            GTEST_SKIP() << "no PostgreSQL server (scripts/test starts one): " << (schema).Error();          \
        ASSERT_FALSE((schema).Fails()) << "VELLMOOR_POSTGRES_TESTS is set, but: " << (schema).Error();       \
    } while (false)
