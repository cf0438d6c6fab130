#pragma once

// The rows of a module's class catalogue, and the member lists of its
// classes, checked against what the registry declares.

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>

#include <gtest/gtest.h>

#include <span>

namespace sdktest
{
struct CatalogueRow
{
    const char* name;
    const char* base;
    bool abstract = false;
};

// The library declares exactly these classes, in this order, each on its
// base; a concrete one makes an instance of its own class, an abstract one none.
inline void expectCatalogueRows(const qix::Library& library, std::span<const CatalogueRow> rows)
{
    const auto& classes = library.getClasses();
    ASSERT_EQ(classes.size(), rows.size()) << library.getName();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const CatalogueRow& row = rows[i];
        qix::Class* c = qix::findClass(row.name);
        ASSERT_NE(c, nullptr) << row.name;
        EXPECT_EQ(classes[i], c) << row.name;
        ASSERT_NE(c->getBaseClass(), nullptr) << row.name;
        EXPECT_EQ(c->getBaseClass()->getName(), row.base) << row.name;
        EXPECT_EQ(c->isAbstract(), row.abstract) << row.name;
        const qix::Ref<qix::Object> made(c->createObject());
        if (row.abstract)
            EXPECT_EQ(made.get(), nullptr) << row.name;
        else
        {
            ASSERT_NE(made.get(), nullptr) << row.name;
            EXPECT_EQ(made->getClass(), c) << row.name;
        }
    }
}

struct MemberRow
{
    const char* name;
    const char* type;
    bool readOnly = false;
};

// The class declares these variables, in this order, from its variable number
// first to its last: each with its name, declared type and read-only flag.
inline void expectMemberRows(const qix::Class* c, std::span<const MemberRow> rows, int first = 0)
{
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->getNumVariables(), first + static_cast<int>(rows.size())) << c->getName();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const MemberRow& row = rows[i];
        const auto* d = c->getVariableDeclaration(first + static_cast<int>(i));
        EXPECT_EQ(d->name, row.name);
        ASSERT_NE(d->declaredClass, nullptr) << row.name;
        EXPECT_EQ(d->declaredClass->getName(), row.type) << row.name;
        EXPECT_EQ(d->readOnly, row.readOnly) << row.name;
    }
}
} // namespace sdktest
