// The syntax tree of one compilation. Nodes live in the compile arena.
#pragma once

#include <cstdint>

#include "engine/compiler/tokens.h"

enum NodeKind : int {
    NODE_COMMA = 0,
    NODE_ASSIGN = 1,
    NODE_CONDITIONAL = 2,
    NODE_LOGICAL = 3,
    NODE_BITWISE = 4,
    NODE_EQUALITY = 5,
    NODE_RELATIONAL = 6,
    NODE_SHIFT = 7,
    NODE_MULTIPLICATIVE = 8,
    NODE_ADDITIVE = 9,
    NODE_THIS = 10,
    NODE_NULL = 11,
    NODE_TRUE = 12,
    NODE_FALSE = 13,
    NODE_NAME = 14,
    NODE_DOUBLE = 15,
    NODE_INTEGER = 16,
    NODE_STRING = 17,
    NODE_CALL = 18,
    NODE_MEMBER = 19,
    NODE_INDEX = 20,
    NODE_NEW = 21,
    NODE_POSTFIX = 26,
    NODE_UNARY = 27,
    NODE_REGEX = 28,
    NODE_ARRAY = 29,
    NODE_OBJECT = 30,
    NODE_BLOCK = 31,
    NODE_NESTED_FUNCTION = 32,
    NODE_VAR = 33,
    NODE_EMPTY = 34,
    NODE_EXPRESSION_STATEMENT = 35,
    NODE_IF = 36,
    NODE_WHILE = 37,
    NODE_FOR = 38,
    NODE_FOR_IN = 39,
    NODE_CONTINUE = 40,
    NODE_BREAK = 41,
    NODE_RETURN = 42,
    NODE_WITH = 43,
    NODE_TRY = 44,
    NODE_THROW = 45,
    NODE_DO = 46,
    NODE_SWITCH = 47,
    NODE_LABEL = 48,
    NODE_FUNCTION = 49,
    NODE_UNDEFINED = 50,
    NODE_DLLIMPORT = 52,
    NODE_KIND_COUNT = 53,
    NODE_VAR_DECL = 254,
};

// Static type of an expression as far as the parser knows it.
enum StaticType : int {
    TYPE_NONE = 0,
    TYPE_NULL = 1,
    TYPE_BOOLEAN = 2,
    TYPE_INTEGER = 3,
    TYPE_STRING = 4,
    TYPE_DOUBLE = 5,
    TYPE_ARRAY = 6,
    TYPE_OBJECT = 7,
    TYPE_REGEX = 11,
};

struct Instruction;

// One node. Which fields a kind uses:
//   COMMA                a left, b right
//   ASSIGN               op (61 or a compound token), a target, b value
//   CONDITIONAL          a condition, b then-value, c else-value
//   LOGICAL .. ADDITIVE  op (operator token), a left, b right
//   NAME                 name
//   DOUBLE / INTEGER     number / integer
//   STRING               text
//   CALL                 count, a callee, b arguments (last argument first)
//   MEMBER               name (member), a object
//   INDEX                a object, b index
//   NEW                  count, a class, b arguments (last first; none without parentheses)
//   POSTFIX / UNARY      op, a operand
//   REGEX                regex
//   ARRAY                count (elements and holes), a elements (last first; holes are EMPTY)
//   OBJECT               count, a properties (last first)
//   BLOCK                a first statement (a lone EMPTY for {})
//   NESTED_FUNCTION      name enclosing compiled name, name2 nested compiled name, name3 declared name
//   VAR                  flag (top level), count, a declarations
//   EXPRESSION_STATEMENT a expression
//   IF                   a condition, b then, c else
//   WHILE / DO           a condition, b body
//   FOR                  a declarations or null, b initial expression, c condition, d update, e body, count
//   FOR_IN               a the one declaration or null, b target name or null, c object, d body
//   CONTINUE / BREAK     name (label) or null
//   RETURN / THROW       a value or null
//   WITH                 a object, b body
//   TRY                  line2 line after the try block, line3 line after the last clause,
//                        a try block, b catch clauses, c finally block
//   SWITCH               line2 line of the closing brace, a discriminant, b clauses
//   LABEL                name, a statement
//   FUNCTION             line2 line of the body's brace, flag (uses arguments), name compiled name,
//                        name2 declared name, a parameters (NAME nodes in order), count parameters,
//                        b first statement of the body
//   DLLIMPORT            a library (NAME or STRING), name export, name2 alias or null,
//                        name3 convention, b return type (STRING), c parameter types (STRING,
//                        last first), count parameters
//   VAR_DECL             name, a initial value or null
// List items of kind EMPTY:
//   object property      op key token (TOK_INTEGER, TOK_STRING, TOK_NAME), integer / text / name
//                        the key, a value
//   switch clause        a case expression (null for default), b first statement,
//                        line2 line of the clause's last token
//   catch clause         name variable, a guard or null, b body
struct SyntaxNode {
    int kind;
    int static_type;
    int line;
    int op;
    int count;
    int flag;
    int line2;
    int line3;
    int64_t integer;
    double number;
    const char* name;
    const char* name2;
    const char* name3;
    const LiteralText* text;
    const RegexLiteral* regex;
    SyntaxNode *a, *b, *c, *d, *e;
    SyntaxNode* next;             // the next item of a list
    Instruction *label1, *label2; // the code generator's labels of switch and catch clauses
};
