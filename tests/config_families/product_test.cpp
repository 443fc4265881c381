// Reading the product identifier out of the manufacturing record: which
// line, which field, and how much of it the model test compares.
#include <gtest/gtest.h>

#include "system/product.h"

TEST(ProductIdentifier, CaseTable)
{
    // The why text labels each row in failure traces. record is the manufacturing record's text,
    // and id is the identifier expected from it.
    struct Case {
        const char* why;
        std::string record;
        std::string id;
    } cases[] = {
        {"the record's own form", "productid = KV530\nserialno = 1\n", "KV530"},
        {"another model", "productid = LX2400\n", "LX240"},
        {"the name in any case", "ProductID = KV530\n", "KV530"},
        {"not the first line", "serialno = 12\nproductid = KV530", "KV530"},
        {"tabs and blank runs separate fields", "  productid\t=   KV530  \n", "KV530"},
        {"only five characters count", "productid = KV5301\n", "KV530"},
        {"the first such line wins", "productid = AB\nproductid = KV530\n", "AB"},
        {"a line with too few fields", "productid =\nproductid = KV530\n", ""},
        {"no such line", "serialno = KV530\n", ""},
        {"nothing printed", "", ""},
        {"the name inside a longer word", "oldproductid x KV530\n", "KV530"},
    };
    // The rows expect the name to match case-insensitively anywhere in a line, even inside a
    // longer word, and the third field to be taken and cut to five characters: "LX2400" gives
    // "LX240". The first matching line decides even when it has too few fields, as the row
    // "productid =" giving "" shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(commands::product_identifier(c.record), c.id);
    }
}
