/*
 * Writes a trained network as a C99 header and source, both built as strings. Export_c puts them
 * together from helpers that each return one piece: a comment, a table or a loop. The pieces share
 * names of the generated code, such as quorbel_store, hidden, sum and j, so their order and their
 * wording depend on one another. The Export_real decides the type values are stored in and the
 * type formulas are evaluated in. Compare_W1 regenerates W1 on the host in that arithmetic, and
 * Approximation_check uses the result to refuse or describe an export that differs from the
 * training. Memory_of and Memory_comment must follow a change to the tables.
 */
#include "app/export/c_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/record/fingerprint.h"
#include "frame/quorbel_error.h"
#include "net/portable_math.h"
#include "net/w1_formula.h"

// The text of net/network_math.inc, made by the build.
extern const char* const Network_math_text;

namespace {

// Hexadecimal floating point writes a double's bits without a decimal rounding: 0.5 becomes 0x1p-1
// and 0.1 becomes 0x1.999999999999ap-4. The longest such text is far below 64 characters.
std::string Hex_literal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// A stored value as a literal of the store type: exact, so every compiler reads
// the same bits.
std::string Store_literal(double value, Export_real real) {
    // The value is rounded to float here, on the host, and the suffix makes the literal a float,
    // so the target's compiler has nothing left to round. 0.1 becomes 0x1.99999ap-4f.
    if (real == Export_real::Float) return Hex_literal(static_cast<float>(value)) + "f";
    return Hex_literal(value);
}

// The long-double export stores doubles too; its wider type appears in Calc_type alone, for the
// evaluation between two stores.
const char* Store_type(Export_real real) { return real == Export_real::Float ? "float" : "double"; }
const char* Calc_type(Export_real real) {
    return real == Export_real::Long_double ? "long double" : Store_type(real);
}
// The sizes on the target, as the generated checks on the mantissa digits demand them, not a
// sizeof on the host.
int Store_bytes(Export_real real) { return real == Export_real::Float ? 4 : 8; }

// `values` as the body of a C array, eight to a line.
std::string Rows(const std::vector<std::string>& values, const std::string& indent) {
    std::string text;
    for (std::size_t k = 0; k < values.size(); ++k) {
        // A comma goes in front of a value, never after the last, so the caller can add the
        // closing brace directly. Of nine values, the ninth starts the second line.
        text += (k % 8 == 0 ? (k ? ",\n" : "") + indent : ", ") + values[k];
    }
    return text;
}

// W1 as the export's own arithmetic regenerates it: neuron j in row j - 1.
template <class Real, class Seed, class Step>
std::vector<std::vector<Real>> Own_W1(int P, Real r, Real A, Real B, Seed seed, Step step) {
    // Row 0 comes from the seeds and each later row from the one before it, so the rows must be
    // filled in rising order and P must be at least 1. Storing into Real rounds after each step,
    // and the next step starts from that rounded value.
    std::vector<std::vector<Real>> w1(static_cast<std::size_t>(P), std::vector<Real>(Y_max + 1));
    for (int i = 0; i <= Y_max; ++i) w1[0][static_cast<std::size_t>(i)] = seed(i, A, B);
    for (int j = 2; j <= P; ++j)
        for (int i = 0; i <= Y_max; ++i)
            w1[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i)] =
                step(w1[static_cast<std::size_t>(j - 2)][static_cast<std::size_t>(i)], r);
    return w1;
}

// W1 as the export computes it in `real`, neuron j in row j - 1, as doubles
// (exact: a float is a double too).
std::vector<std::vector<double>> W1_in(const Network_file& n, Export_real real) {
    std::vector<std::vector<double>> rows;
    const auto take = [&rows](const auto& w1) {
        for (const auto& row : w1) rows.emplace_back(row.begin(), row.end());
    };
    // The long-double case also stores doubles, hence Own_W1<double>; it differs from the double
    // case in the functions that evaluate the seed and the step. For float, r, A and B are rounded
    // first, as Store_literal rounds them in the generated source.
    if (real == Export_real::Long_double)
        take(Own_W1<double>(n.P, n.r, n.A, n.B, W1_seed, Logistic_step));
    else if (real == Export_real::Double)
        take(Own_W1<double>(n.P, n.r, n.A, n.B, Portable_math<double>::Seed, Portable_math<double>::Step));
    else
        take(Own_W1<float>(n.P, static_cast<float>(n.r), static_cast<float>(n.A), static_cast<float>(n.B),
                           Portable_math<float>::Seed, Portable_math<float>::Step));
    return rows;
}

// One inner list per hidden neuron with its weights in input order, which is the shape the
// generated W1 tables print row by row.
std::vector<std::vector<std::string>> W1_literals(const Network_file& n, Export_real real) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& column : W1_in(n, real)) {
        rows.emplace_back();
        for (double w : column) rows.back().push_back(Store_literal(w, real));
    }
    return rows;
}

// The word that quorbel-run's --arithmetic option takes, where long double is called x87. It is
// used in advice to retrain, while Real_name names the export's type.
const char* Arithmetic_of_real(Export_real real) {
    return real == Export_real::Float ? "float" : real == Export_real::Double ? "double" : "x87";
}

std::string Approximation_comment(const Network_file& n, const Network_state& s, Export_real real) {
    // An export in the network's own arithmetic gets no such paragraph, and W1 is not regenerated
    // for it.
    if (real == Own_real(n.Arithmetic)) return "";
    const W1_comparison w1 = Compare_W1(n, s, real);
    // The text is placed inside the header's opening comment, so its lines begin with " * " and it
    // ends with an empty comment line.
    return std::string(" * APPROXIMATE: the network was trained in ") + Arithmetic_name(n.Arithmetic) +
           ", this export computes in " + Real_name(real) + ".\n * Regenerated in " + Real_name(real) +
           ", W1 is faithful in its first " + std::to_string(w1.Faithful_columns) + " of " + std::to_string(n.P) +
           " columns (every weight\n * within 2^-10 of the trained one) and bit for bit the trained one in its first " +
           std::to_string(w1.Exact_columns) + ".\n * It does not classify exactly as the program does: for an exact export, "
           "train with\n * quorbel-run --arithmetic " + Arithmetic_of_real(real) + ".\n *\n";
}

// Text from the network file (or its name) as it may stand in a C comment:
// printable ASCII as it is, every other byte and the backslash as \xHH, and so
// too the byte that would make "*/" (the comment's end), "/*" or the trigraph "??".
std::string In_comment(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const char last = out.empty() ? '\0' : out.back();
        const bool pairs = (last == '*' && c == '/') || (last == '/' && c == '*') || (last == '?' && c == '?');
        // The backslash is escaped as well, so that an escape in the output cannot be confused
        // with the same characters in the input, and no line can end in a backslash that would
        // join it to the next.
        if (byte < 0x20 || byte > 0x7E || c == '\\' || pairs) {
            // Five bytes hold the backslash, the x, two digits and the terminating zero.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// The totals come from Memory_of, but the parts in brackets are worked out again here, so a change
// to one needs the same change in the other. For Algorithm-2 in float with P = 100 the parts are
// 404, 40 and 3140 bytes, and the total is 3584.
std::string Memory_comment(const Network_file& n, Export_real real, int algorithm) {
    const Export_memory m = Memory_of(n.P, real, algorithm);
    const int S = Store_bytes(real);
    const std::string P = std::to_string(n.P);
    std::string text = " * Memory of Algorithm-" + std::to_string(algorithm) + " in " + Real_name(real) + ":\n";
    text += " *   RAM: " + std::to_string(m.Ram_bytes) + " bytes, the working arrays on the stack of\n";
    text += " *     quorbel_classify and quorbel_outputs: the hidden layer (" + std::to_string((n.P + 1) * S) + "), the ten outputs (" +
            std::to_string(10 * S) + ")";
    text += algorithm == 2 ? ",\n *     and one column of W1 (785 values, " + std::to_string(785 * S) + ")" : "";
    text += ". Nothing static.\n";
    text += " *   Read-only memory: " + std::to_string(m.Rom_bytes) + " bytes of constant tables:";
    text += algorithm == 3 ? " the whole W1 (785 x " + P + ", " + std::to_string(785L * n.P * S) + ")," : "";
    text += "\n *     W2 (" + std::to_string((n.P + 1) * 10 * S) + "), the fh parameters (" + std::to_string(3 * n.P * S) +
            "), the input order of the T-pattern (1568), the pixel values (" + std::to_string(256 * S) + ")";
    // These two parts follow the same conditions as in Memory_of: the three parameters are left
    // out for Algorithm-3, the ten constants for the long-double export.
    text += algorithm != 3 ? ", r, A and B (" + std::to_string(3 * S) + ")" : "";
    if (real != Export_real::Long_double)
        text += ", the argument reduction's constants (" + std::to_string(10 * S) + ")";
    text += ".\n";
    text += algorithm == 1   ? " *   Algorithm-1 keeps no W1: each weight is regenerated from its seed when used.\n"
            : algorithm == 2 ? " *   Algorithm-2 keeps one column of W1, regenerated neuron by neuron.\n"
            : algorithm == 4 ? " *   Algorithm-4 keeps one weight of W1: row by row, each input's weights from\n"
                               " *   its seed, each added at once into its neuron's sum in the hidden layer.\n"
                             : " *   Algorithm-3 keeps the whole W1 as constant data.\n";
    text += " *   The code itself, the compiler's own locals and the call frames come on top.\n";
    return text;
}

std::string Exactness_comment(Export_real real) {
    // The long-double export calls the C library's sinl and expl, so its promise is tied to the
    // host's library; the other two bring their own sine and exponential, so theirs rests on
    // correct rounding alone. The conditions named here are backed by the #error lines that
    // Export_c writes into the source.
    if (real == Export_real::Long_double)
        return " * Arithmetic: every stored value is a double; each formula is evaluated in long\n"
               " * double with the C library's sinl and expl, in the program's order of\n"
               " * operations, and rounded to double where the program stores it. On the x86-64\n"
               " * host whose C library the program uses, this classifies every image exactly as\n"
               " * quorbel-run does. It needs the x87 80-bit long double (LDBL_MANT_DIG 64) and\n"
               " * FLT_EVAL_METHOD 0; elsewhere it compiles to an error rather than to other bits.\n";
    return std::string(" * Arithmetic: every value is a ") + Store_type(real) +
           " and every operation one IEEE 754 addition, subtraction,\n"
           " * multiplication or division in it, rounded to nearest. The sine and the\n"
           " * exponential are written here from those operations alone (no library call), so\n"
           " * every compiler and machine that rounds each operation correctly in that type\n"
           " * computes the same bits as the host build of this export. Build so that\n"
           " *   - nothing is contracted into fused multiply-adds: -ffp-contract=off (GCC's\n"
           " *     default in ISO C mode, -std=c99; the file asks other compilers with\n"
           " *     #pragma STDC FP_CONTRACT OFF), and never -ffast-math or -Ofast;\n"
           " *   - every operation is evaluated in its declared type, FLT_EVAL_METHOD 0: on\n"
           " *     32-bit x86 use -msse2 -mfpmath=sse, since the x87 unit widens;\n" +
           (real == Export_real::Double
                ? " *   - double is IEEE binary64 (DBL_MANT_DIG 53): avr-gcc's double is 32 bits\n"
                  " *     unless -mdouble=64; there use the float export.\n"
                : " *   - float is IEEE binary32 (FLT_MANT_DIG 24).\n") +
           " * The file refuses to compile where the last two do not hold. A machine that\n"
           " * flushes subnormal numbers to zero can differ only where a value falls below\n"
           " * the normal range.\n";
}

std::string Flash_comment() {
    // The limits quoted for float follow from 785 weights of 4 bytes per neuron: P = 10 takes
    // 31400 bytes, P = 11 would take 34540.
    return " * Constant tables are declared QUORBEL_CONST (default: const) and read through\n"
           " * QUORBEL_READ_REAL(address) and QUORBEL_READ_INDEX(address) (default: *address).\n"
           " * To keep them in flash on an AVR, build for example with\n"
           " *   avr-gcc -std=c99 -include avr/pgmspace.h -DQUORBEL_CONST=\"const PROGMEM\"\n"
           " *     -DQUORBEL_READ_REAL=pgm_read_float -DQUORBEL_READ_INDEX=pgm_read_word\n"
           " * (float export), or, in GNU C, -std=gnu99 -DQUORBEL_CONST=\"const __flash\" and\n"
           " * plain reads. avr-gcc allows no object above 32 KiB, so Algorithm-3's W1 in\n"
           " * float is one table up to P = 10 (the ATmega328P's flash holds P = 8); above,\n"
           " * quorbel-export --far-flash splits it for the ATmega2560 (up to P = 80), or\n"
           " * Algorithm-1, 2 or 4 keep the tables small.\n";
}

// One input's term added to neuron j's sum, and the neuron's value from the sum.
constexpr const char* Weighted_sum_step =
    "            sum = (quorbel_store)((quorbel_calc)quorbel_input(pixels, i) * w + sum);\n";
// This fragment expects sum, min, numerator, denominator, j and hidden in the scope it is pasted
// into. Three generated loops share it, so the order of operations, and with it the rounding, is
// the same in them. The result is rounded to the store type once, at the assignment. With sum 3,
// min 1, max 5 and mean 0.25 the value is (2 / 4 - 0.5) - 0.25 = -0.25.
constexpr const char* Hidden_of_sum =
    "        min = QUORBEL_READ_REAL(&quorbel_hidden_min[j - 1]);\n"
    "        numerator = (quorbel_calc)sum - min;\n"
    "        denominator = (quorbel_calc)QUORBEL_READ_REAL(&quorbel_hidden_max[j - 1]) - min;\n"
    "        hidden[j] = (quorbel_store)((numerator / denominator - (quorbel_calc)0.5) -\n"
    "                                    QUORBEL_READ_REAL(&quorbel_hidden_mean[j - 1]));\n";

// The function that gives the ten outputs, declared in the header with their type.
std::string Outputs_declaration(Export_real real) {
    // The type is the same as the source's quorbel_store, under a name of its own in the header,
    // so that callers can declare the array without knowing which export they have.
    return std::string("typedef ") + Store_type(real) + " quorbel_output;\n\n" +
           "int quorbel_outputs(const unsigned char pixels[784], quorbel_output outputs[10]);\n";
}

std::string Outputs_comment() {
    // The rule for equal outputs describes the loop at the end of the generated quorbel_outputs;
    // the two must be changed together.
    return " * int quorbel_outputs(const unsigned char pixels[784], quorbel_output outputs[10])\n"
           " * classifies likewise and also writes the ten outputs, output k for digit k,\n"
           " * as the network computes them (quorbel_output is the store type). The digit\n"
           " * it returns is the largest output's; among equal ones 1 if it is one of them,\n"
           " * else the lowest.\n";
}

// The pixel values Y = pixel / 255 as a table of the 256 quotients, each the one
// correctly rounded division in the store type: the program's own table for the
// long-double export (stored as double), the float division for float.
std::string Pixel_value_table(Export_real real) {
    std::vector<std::string> values;
    // The float case divides in float, so there is one rounding; dividing in double and then
    // rounding to float would be two. Entry 51 is 0.2 as nearly as the store type holds it, and
    // entry 255 is exactly 1.
    for (int b = 0; b < 256; ++b)
        values.push_back(real == Export_real::Float ? Store_literal(static_cast<float>(b) / 255.0f, real)
                                                    : Store_literal(b / 255.0, real));
    return "/* Y of a pixel b: b / 255 in the store type, read from this table rather than\n"
           "   divided per weight; each entry is the correctly rounded quotient, the bits that\n"
           "   dividing gives on every machine that rounds its divisions correctly. */\n"
           "static QUORBEL_CONST quorbel_store quorbel_pixel_value[256] = {\n" +
           Rows(values, "    ") + "};\n\n";
}

std::string Pixel_scaling_comment() {
    return " * The pixels are scaled by a table of the 256 values b / 255, each the\n"
           " * correctly rounded quotient in the store type: the same bits as the division\n"
           " * wherever the division is correctly rounded (IEEE 754, as required above),\n"
           " * for fewer operations per weight. A C library whose division is not correctly\n"
           " * rounded would differ from this table, not this table from the network.\n";
}

// How many of W1's rows of 785 values go into one table of --far-flash: avr-gcc
// takes no object above 32767 bytes.
int Rows_per_W1_part(Export_real real) { return 32767 / (785 * Store_bytes(real)); }

// Algorithm-3's W1 in parts of at most 32767 bytes, and the function that gives
// neuron j's row from them.
std::string Split_W1_tables(const std::vector<std::vector<std::string>>& rows, Export_real real) {
    // One float row takes 785 * 4 = 3140 bytes, so a part holds 32767 / 3140 = 10 rows; a double
    // row takes 6280, so it holds 5.
    const std::size_t per_part = static_cast<std::size_t>(Rows_per_W1_part(real));
    std::string text =
        "/* W1 in parts of at most " + std::to_string(per_part) +
        " neurons (32767 bytes, avr-gcc's limit on one object): part\n"
        "   n holds the rows of the hidden neurons " + std::to_string(per_part) + " (n - 1) + 1 on, 785 weights each, input 0\n"
        "   (the bias) first. */\n";
    // `first` counts rows from 0 and `part` from 1. With P = 23 in float, the parts hold 10, 10
    // and 3 rows. Hidden_part_calls divides the neurons in the same way, and the part names and
    // counts of the two have to agree.
    for (std::size_t first = 0, part = 1; first < rows.size(); first += per_part, ++part) {
        const std::size_t count = std::min(per_part, rows.size() - first);
        const std::string name = "quorbel_W1_part" + std::to_string(part);
        text += "static QUORBEL_CONST quorbel_store " + name + "[" + std::to_string(count) + "][785] = {\n";
        for (std::size_t j = first; j < first + count; ++j)
            text += "    {\n" + Rows(rows[j], "        ") + "}" + (j + 1 < first + count ? ",\n" : "\n");
        text += "};\n";
    }
    return text + "\n";
}

// The hidden neurons of one part of the split W1, and the calls for every part.
// Each row is indexed from the part's own start, so that no offset is negative
// or beyond the part: avr-gcc computes offsets in 16 bits, also for 24-bit
// addresses. The function is never inlined: avr-gcc 5.4 reads wrong weights
// where its one call (P of one part, up to 10 in float) is inlined with the
// table's __memx address (found by device-check at P = 9 and 10).
std::string Hidden_part_function() {
    // In the generated function r counts rows within the part and j is the neuron's number in the
    // whole network. For a part that begins at neuron 11, r = 0 reads rows[0] but writes
    // hidden[11] and takes its min and max from entry 10. The tables for fh are not split, so j
    // still indexes them.
    return "/* Hidden neurons first to first + count - 1, whose rows of W1 are `rows`. Not\n"
           "   inlined: avr-gcc 5.4 reads wrong weights through __memx where it is. */\n"
           "#if defined(__GNUC__)\n__attribute__((noinline))\n#endif\n"
           "static void quorbel_hidden_part(const unsigned char pixels[784], QUORBEL_CONST quorbel_store (*rows)[785],\n"
           "                                int first, int count, quorbel_store hidden[QUORBEL_P + 1]) {\n"
           "    int r, i, j;\n"
           "    for (r = 0; r < count; ++r) {\n"
           "        quorbel_store sum = 0;\n"
           "        quorbel_calc min, numerator, denominator;\n"
           "        j = first + r;\n"
           "        for (i = 0; i <= 784; ++i) {\n"
           "            const quorbel_store w = QUORBEL_READ_REAL(&rows[r][i]);\n" +
           std::string(Weighted_sum_step) + "        }\n" + Hidden_of_sum + "    }\n}\n\n";
}

std::string Hidden_part_calls(int P, Export_real real) {
    const int per_part = Rows_per_W1_part(real);
    std::string text;
    // Here `first` is a neuron's number and counts from 1. With P = 23 in float the calls get (1,
    // 10), (11, 10) and (21, 3), the last count being 23 - 21 + 1.
    for (int first = 1, part = 1; first <= P; first += per_part, ++part)
        text += "    quorbel_hidden_part(pixels, quorbel_W1_part" + std::to_string(part) + ", " + std::to_string(first) +
                ", " + std::to_string(std::min(per_part, P - first + 1)) + ", hidden);\n";
    return text;
}

// Algorithm-4's hidden layer: the sums in hidden[1..P], row by row, then fh.
// Each sum still takes its terms in input order, so the bits are those of the
// loop over the neurons.
std::string Hidden_layer_by_rows() {
    // The array of results serves as the array of sums, so no column of W1 and no second array is
    // needed. Neuron 1 is handled ahead of the inner loop because its weight is the seed itself,
    // without a step. In the last loop the sum is copied out before Hidden_of_sum overwrites
    // hidden[j]. Entry 0, the bias, is left for Export_c to set.
    return "    for (j = 1; j <= QUORBEL_P; ++j) hidden[j] = 0;\n"
           "    for (i = 0; i <= 784; ++i) {\n"
           "        /* Input i's weights: its seed, then one step per neuron. */\n"
           "        const quorbel_calc y = (quorbel_calc)quorbel_input(pixels, i);\n"
           "        quorbel_store w = quorbel_seed(i, A, B);\n"
           "        hidden[1] = (quorbel_store)(y * w + hidden[1]);\n"
           "        for (j = 2; j <= QUORBEL_P; ++j) {\n"
           "            w = quorbel_step(w, r);\n"
           "            hidden[j] = (quorbel_store)(y * w + hidden[j]);\n"
           "        }\n"
           "    }\n"
           "    for (j = 1; j <= QUORBEL_P; ++j) {\n"
           "        const quorbel_store sum = hidden[j];\n"
           "        quorbel_calc min, numerator, denominator;\n" +
           std::string(Hidden_of_sum) + "    }\n";
}

// The loop over the hidden neurons, each weight from where the algorithm keeps it.
std::string Hidden_layer_loop(int algorithm) {
    if (algorithm == 4) return Hidden_layer_by_rows();
    std::string c =
        "    for (j = 1; j <= QUORBEL_P; ++j) {\n"
        "        quorbel_store sum = 0;\n"
        "        quorbel_calc min, numerator, denominator;\n"
        "        for (i = 0; i <= 784; ++i) {\n"
        "            quorbel_store w;\n";
    // The numbers 2, 3 and 4 are told apart here and any other algorithm falls to the last branch,
    // which is Algorithm-1's.
    if (algorithm == 3) {
        c += "            w = QUORBEL_READ_REAL(&quorbel_W1[j - 1][i]);\n";
    } else if (algorithm == 2) {
        // This relies on j rising by one from 1: when neuron j is reached, column[i] still holds
        // neuron j - 1's weight. At j = 1 the whole column is set from the seeds, so the
        // uninitialised array is never read.
        c += "            /* Neuron j's column from neuron j - 1's, in place; neuron 1's from the seeds. */\n"
             "            column[i] = j == 1 ? quorbel_seed(i, A, B) : quorbel_step(column[i], r);\n"
             "            w = column[i];\n";
    } else {
        // The steps add up with the neuron's number: for P = 100 an image takes 785 * (0 + 1 + ...
        // + 99) = 3885750 of them, against 785 * 99 = 77715 in Algorithm-2, which pays for that
        // with the memory of one column.
        c += "            /* The weight from its seed: j - 1 steps of the recurrence. */\n"
             "            w = quorbel_seed(i, A, B);\n"
             "            for (t = 1; t < j; ++t) w = quorbel_step(w, r);\n";
    }
    return c + Weighted_sum_step + "        }\n" + Hidden_of_sum + "    }\n";
}

std::string Far_flash_comment(Export_real real) {
    // The count of neurons comes from Rows_per_W1_part, the function that cuts the tables, so the
    // comment follows if the limit changes.
    return " * Exported with --far-flash: W1 is split into tables of at most 32767 bytes\n"
           " * (" + std::to_string(Rows_per_W1_part(real)) +
           " neurons each), so that avr-gcc builds it for an AVR with more than 64 KiB of\n"
           " * flash. Read them there through 24-bit addresses, in GNU C:\n"
           " *   avr-gcc -std=gnu99 -mmcu=atmega2560 \"-DQUORBEL_CONST=const __memx\"\n"
           " * (every constant table then may lie anywhere in the flash).\n";
}

}  // namespace

Export_real Own_real(Arithmetic arithmetic) {
    switch (arithmetic) {
        case Arithmetic::Double: return Export_real::Double;
        case Arithmetic::Float: return Export_real::Float;
        // An arithmetic that is neither Double nor Float is exported in long double; a new one
        // added to the enumeration would land here without a warning.
        default: return Export_real::Long_double;
    }
}

const char* Real_name(Export_real real) {
    switch (real) {
        case Export_real::Long_double: return "long-double";
        case Export_real::Double: return "double";
        default: return "float";
    }
}

W1_comparison Compare_W1(const Network_file& n, const Network_state& trained, Export_real real) {
    W1_comparison c;
    c.P = n.P;
    const auto w1 = W1_in(n, real);
    bool exact = true, faithful = true;
    // Neuron j is row j - 1 in w1 but column j in the trained W1, which is indexed by input first.
    // The loop ends at the first column that is not faithful, since nothing after it can count.
    for (int j = 1; j <= n.P && faithful; ++j) {
        for (int i = 0; i <= Y_max; ++i) {
            const double w = w1[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i)], t = trained.W1[i][j];
            // Neither flag is set back to true for the next column, so the counts are lengths of
            // an unbroken run from column 1, not totals. If columns 1 and 2 are equal, 3 is close
            // and 4 is far off, Exact_columns is 2 and Faithful_columns is 3. A NaN fails both
            // comparisons.
            exact = exact && w == t;
            faithful = faithful && std::fabs(w - t) <= Faithful_difference;
        }
        c.Exact_columns += exact;
        c.Faithful_columns += faithful;
    }
    return c;
}

std::string Approximation_check(const Network_file& n, const Network_state& trained, Export_real real,
                                bool approximate) {
    // The same arithmetic needs no check and gives an empty text, which the caller can join to its
    // message as it is.
    if (real == Own_real(n.Arithmetic)) return "";
    const W1_comparison w1 = Compare_W1(n, trained, real);
    const std::string was = std::string("the network was trained in ") + Arithmetic_name(n.Arithmetic);
    // Without `approximate` a different arithmetic is refused even if W1 comes out the same,
    // because the sums over it are still rounded differently. Otherwise Exact_columns + 1 is the
    // first column that differs.
    if (!approximate)
        throw Quorbel_error("quorbel-export: " + was + "; regenerated in " + Real_name(real) + ", its W1 " +
                            (w1.Same() ? std::string("is the trained one, but its sums are not")
                                       : "first differs from the trained W1 in column " +
                                             std::to_string(w1.Exact_columns + 1)) +
                            ", so the export would not classify as the network does. Train it with quorbel-run "
                            "--arithmetic " + Arithmetic_of_real(real) +
                            " for an exact export, or give --approximate to write this one anyway.");
    return "quorbel-export: approximate: " + was + "; in " + Real_name(real) + " W1 is faithful in " +
           std::to_string(w1.Faithful_columns) + " of its " + std::to_string(n.P) +
           " columns (every weight within 2^-10 of the trained one) and bit for bit the trained one in " +
           std::to_string(w1.Exact_columns) + "\n";
}

Export_memory Memory_of(int P, Export_real real, int algorithm) {
    // S is a long, so the products below are worked out in long as well.
    const long S = Store_bytes(real);
    Export_memory m{};
    // For Algorithm-1 in float with P = 100 this is (101 + 10) * 4 = 444 bytes of RAM, and the
    // lines below add up to 1568 + 1200 + 4040 + 12 + 40 + 1024 = 7884 bytes of read-only memory.
    m.Ram_bytes = (P + 1 + 10 + (algorithm == 2 ? 785 : 0)) * S;
    m.Rom_bytes = 784 * 2 + 3L * P * S + (P + 1) * 10L * S;
    // Algorithm-3 reads its weights from a table and needs no r, A or B; the others hold these
    // three values in place of the table.
    if (algorithm == 3) m.Rom_bytes += 785L * P * S;
    else m.Rom_bytes += 3 * S;
    // The long-double export leaves the sine and the exponential to the C library, so it carries
    // none of these constants.
    if (real != Export_real::Long_double) m.Rom_bytes += 10 * S;
    m.Rom_bytes += 256 * S;  // the pixel values
    return m;
}

Exported_c Export_c(const Network_file& n, const Network_state& s, Export_real real, int algorithm,
                    const std::string& origin, bool far_flash) {
    // Splitting concerns the table of W1, which Algorithm-3 alone has; for the others the wish is
    // dropped without an error.
    far_flash = far_flash && algorithm == 3;
    const std::string P = std::to_string(n.P);
    const std::string name = "Quorbel-784:" + P + ":10";
    Exported_c out;

    std::string& h = out.Header;
    // The origin and the T-pattern's name pass through In_comment, since either could otherwise
    // end this comment early. r, A and B are printed here as the doubles of the network file, even
    // where the source stores them rounded to float. The macros at the end are under #ifndef, so a
    // build can define its own before the header is read.
    h = std::string("/* ") + Exported_header_name + ": the " + name + " network of " + In_comment(origin) + ",\n" +
        " * exported as C99 by quorbel-export: Algorithm-" + std::to_string(algorithm) + ", " + Real_name(real) +
        ".\n *\n" + Approximation_comment(n, s, real) + Memory_comment(n, real, algorithm) + " *\n" +
        " * int quorbel_classify(const unsigned char pixels[784]) takes the 28 x 28 pixels\n"
        " * of one image, 0 to 255, row by row as in the MNIST (IDX) files, and returns\n"
        " * the digit 0 to 9. It depends on nothing but the C library" +
        (real == Export_real::Long_double ? " (sinl, expl: link with -lm)" : " (not even libm)") +
        ",\n * allocates nothing and keeps no state between calls.\n *\n" + Exactness_comment(real) + " *\n" +
        Flash_comment() + (far_flash ? Far_flash_comment(real) : "") + " *\n" + Pixel_scaling_comment() + " *\n" +
        Outputs_comment() + " *\n" + " * Network: trained in " + Arithmetic_name(n.Arithmetic) + ", P = " + P + ", r = " + Hex_literal(n.r) + ", A = " + Hex_literal(n.A) +
        ", B = " + Hex_literal(n.B) + ",\n * T-pattern \"" + In_comment(n.T_pattern_name) + "\", " +
        std::to_string(n.Epochs_run) + " epochs, seed " + std::to_string(n.Seed) + "; fingerprints w1 " + Hex_16(n.W1_print) + ",\n * fh " +
        Hex_16(n.Fh_print) + ", w2 " + Hex_16(n.W2_print) + ".\n */\n" +
        "#ifndef QUORBEL_NETWORK_H\n#define QUORBEL_NETWORK_H\n\n"
        "#define QUORBEL_P " + P + "\n#define QUORBEL_ALGORITHM " + std::to_string(algorithm) + "\n\n" +
        "#ifndef QUORBEL_CONST\n#define QUORBEL_CONST const\n#endif\n"
        "#ifndef QUORBEL_READ_REAL\n#define QUORBEL_READ_REAL(address) (*(address))\n#endif\n"
        "#ifndef QUORBEL_READ_INDEX\n#define QUORBEL_READ_INDEX(address) (*(address))\n#endif\n\n"
        "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n" +
        Outputs_declaration(real) + "int quorbel_classify(const unsigned char pixels[784]);\n\n"
        "#ifdef __cplusplus\n}\n#endif\n\n#endif\n";

    std::string& c = out.Source;
    // The header is included ahead of the tables, which are declared with its QUORBEL_CONST and
    // read with its two macros.
    c = std::string("/* ") + Exported_source_name + ": the " + name + " network; see " + Exported_header_name +
        ". */\n#include <float.h>\n" + (real == Export_real::Long_double ? "#include <math.h>\n" : "") + "\n#include \"" +
        Exported_header_name + "\"\n\n";
    c += "#if defined(__clang__) || !defined(__GNUC__)\n#pragma STDC FP_CONTRACT OFF\n#endif\n\n";
    // Excess precision would change the bits without a sign of it, so the generated file stops the
    // compiler instead. The mantissa checks that follow do the same for a type of the wrong width;
    // the long-double export gets two, for its stored doubles and for its evaluation.
    c += "#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0\n"
         "#error \"every operation must be evaluated in its own type (FLT_EVAL_METHOD 0)\"\n#endif\n";
    if (real == Export_real::Float)
        c += "#if FLT_MANT_DIG != 24\n#error \"float must be IEEE binary32\"\n#endif\n\n";
    else
        c += "#if DBL_MANT_DIG != 53\n#error \"double must be IEEE binary64 (avr-gcc: -mdouble=64, or the float "
             "export)\"\n#endif\n";
    if (real == Export_real::Long_double)
        c += "#if LDBL_MANT_DIG != 64\n#error \"the long-double export needs the x87 80-bit long double\"\n#endif\n\n";
    else if (real == Export_real::Double)
        c += "\n";
    // Two types keep evaluating apart from storing: the generated formulas cast an operand to
    // quorbel_calc and cast the result back to quorbel_store. In the float and double exports both
    // are the same type and the casts change nothing.
    c += std::string("typedef ") + Store_type(real) + " quorbel_store;\ntypedef " + Calc_type(real) +
         " quorbel_calc;\n";
    if (real == Export_real::Long_double) {
        char pi[64];
        // Printed as a hexadecimal long double with the suffix L, so pi keeps all the bits of the
        // wider type.
        std::snprintf(pi, sizeof pi, "%La", Pi_extended);
        c += std::string("#define QUORBEL_PI ") + pi + "L\n#define QUORBEL_SIN(x) sinl(x)\n#define QUORBEL_EXP(x) expl(x)\n";
    } else {
        // The definitions net/portable_math.h gives the program's own copy.
        const auto own_math = [&](auto math) {
            using M = decltype(math);
            c += std::string("#define QUORBEL_OWN_MATH\n#define QUORBEL_EXP_LIMIT ") + M::Exp_limit +
                 "\n#define QUORBEL_PI " + M::Pi + "\n" + (M::Float_polynomials ? "#define QUORBEL_FLOAT_POLYNOMIALS\n" : "") +
                 "#define QUORBEL_SIN(x) quorbel_sin(x)\n#define QUORBEL_EXP(x) quorbel_exp(x)\n";
        };
        if (real == Export_real::Float) own_math(Portable_math<float>{});
        else own_math(Portable_math<double>{});
    }
    // With W1 in a table, the generated loops call neither quorbel_seed nor quorbel_step.
    if (algorithm == 3) c += "#define QUORBEL_NO_W1_FORMULAS\n";
    c += "\n";
    // The shared formulas go in after the types and macros above and before quorbel_outputs, which
    // calls them.
    c += Network_math_text;
    c += "\n";

    std::vector<std::string> pixels;
    // The pairs count from 1 and the pixels from 0: (1, 1) is pixel 0, (3, 5) is 2 * 28 + 4 = 60
    // and (28, 28) is 783, so an entry fits an unsigned short.
    for (const T_pattern_pair& pair : n.T_pattern) pixels.push_back(std::to_string((pair.x - 1) * 28 + (pair.y - 1)));
    c += "/* Input i (1 to 784) is pixel quorbel_pixel_of_input[i - 1] of the image, the\n"
         "   pixels counted row by row from 0: the T-pattern's pair (x, y) is pixel 28 (x - 1) + y - 1. */\n";
    c += "static QUORBEL_CONST unsigned short quorbel_pixel_of_input[784] = {\n" + Rows(pixels, "    ") + "};\n\n";

    // The array is declared with P entries, so `values` must hold one per hidden neuron. The
    // values are rounded to the store type as literals.
    const auto table = [&](const char* table_name, const std::vector<double>& values) {
        std::vector<std::string> literals;
        for (double v : values) literals.push_back(Store_literal(v, real));
        c += std::string("static QUORBEL_CONST quorbel_store ") + table_name + "[" + P + "] = {\n" +
             Rows(literals, "    ") + "};\n";
    };
    c += "/* fh of neuron j: ((S - min) / (max - min) - 0.5) - mean, from entry j - 1. */\n";
    table("quorbel_hidden_max", n.Hidden_max);
    table("quorbel_hidden_min", n.Hidden_min);
    table("quorbel_hidden_mean", n.Hidden_mean);
    c += "\n/* W2[j][k] joins hidden neuron j (0: the bias) to output k. */\n";
    c += "static QUORBEL_CONST quorbel_store quorbel_W2[" + P + " + 1][10] = {\n";
    // Row 0 belongs to the bias, so W2 has to hold P + 1 rows of ten, as the declaration above
    // says.
    for (std::size_t j = 0; j < n.W2.size(); ++j) {
        std::vector<std::string> row;
        for (double w : n.W2[j]) row.push_back(Store_literal(w, real));
        c += "    {\n" + Rows(row, "        ") + "}" + (j + 1 < n.W2.size() ? ",\n" : "\n");
    }
    c += "};\n\n";
    // The three branches give the hidden layer its weights: the split tables for
    // Hidden_part_calls, one whole table, or just the three parameters from which the weights are
    // regenerated.
    if (far_flash) {
        c += Split_W1_tables(W1_literals(n, real), real);
    } else if (algorithm == 3) {
        c += "/* W1: row j - 1 holds the 785 weights of hidden neuron j, input 0 (the bias) first. */\n";
        c += "static QUORBEL_CONST quorbel_store quorbel_W1[" + P + "][785] = {\n";
        const auto rows = W1_literals(n, real);
        for (std::size_t j = 0; j < rows.size(); ++j)
            c += "    {\n" + Rows(rows[j], "        ") + "}" + (j + 1 < rows.size() ? ",\n" : "\n");
        c += "};\n\n";
    } else {
        c += "static QUORBEL_CONST quorbel_store quorbel_r = " + Store_literal(n.r, real) +
             ";\nstatic QUORBEL_CONST quorbel_store quorbel_A = " + Store_literal(n.A, real) +
             ";\nstatic QUORBEL_CONST quorbel_store quorbel_B = " + Store_literal(n.B, real) + ";\n\n";
    }

    c += Pixel_value_table(real);
    // The generated lookup goes from input to pixel position to pixel value to quotient. The two
    // tables are read through the macros because they may lie in flash, but `pixels` is read
    // directly and so must lie in ordinary memory.
    c += "/* Y[i]: 1 for the bias, else the pixel / 255 as stored. */\n"
         "static quorbel_store quorbel_input(const unsigned char pixels[784], int i) {\n"
         "    if (i == 0) return 1;\n"
         "    return QUORBEL_READ_REAL(&quorbel_pixel_value[pixels[QUORBEL_READ_INDEX(&quorbel_pixel_of_input[i - 1])]]);\n"
         "}\n\n";
    // The helper is written first, because quorbel_outputs calls it and it has no separate
    // declaration.
    if (far_flash) c += Hidden_part_function();
    c += "int quorbel_outputs(const unsigned char pixels[784], quorbel_output output[10]) {\n"
         "    quorbel_store hidden[QUORBEL_P + 1];\n";
    if (algorithm == 2) c += "    quorbel_store column[785];\n";
    // The parameters are read once into locals, so the loops do not go back to flash for them.
    if (algorithm != 3)
        c += "    const quorbel_store r = QUORBEL_READ_REAL(&quorbel_r), A = QUORBEL_READ_REAL(&quorbel_A),\n"
             "                        B = QUORBEL_READ_REAL(&quorbel_B);\n";
    // i and t are declared where a loop of the chosen algorithm uses them, which keeps unused
    // variables out of the generated code.
    c += std::string(far_flash ? "    int j, k, predicted;\n" : "    int i, j, k, predicted;\n") +
         (algorithm == 1 ? "    int t;\n" : "") + "\n";
    c += far_flash ? Hidden_part_calls(n.P, real) : Hidden_layer_loop(algorithm);
    // hidden[0] is the bias input of the output layer and must be set before the sums, which start
    // at j = 0. The sums add their terms in rising j, since another order could round differently.
    // In the final search the strict comparison settles equal outputs: if 0 and 1 share the
    // maximum, 1 stays because the search starts from it; if 3 and 7 do, 3 is met first and 7 is
    // not greater.
    c += "    hidden[0] = 1;\n\n"
         "    for (k = 0; k < 10; ++k) {\n"
         "        quorbel_store sum = 0;\n"
         "        for (j = 0; j <= QUORBEL_P; ++j)\n"
         "            sum = (quorbel_store)((quorbel_calc)hidden[j] * QUORBEL_READ_REAL(&quorbel_W2[j][k]) + sum);\n"
         "        output[k] = (quorbel_store)((quorbel_calc)1 / ((quorbel_calc)1 + QUORBEL_EXP(-(quorbel_calc)sum)));\n"
         "    }\n\n"
         "    /* The largest output; among equal ones 1 if it is one of them, else the lowest. */\n"
         "    predicted = 1;\n"
         "    for (k = 0; k < 10; ++k)\n"
         "        if (output[k] > output[predicted]) predicted = k;\n"
         "    return predicted;\n"
         "}\n\n"
         "int quorbel_classify(const unsigned char pixels[784]) {\n"
         "    quorbel_output output[10];\n"
         "    return quorbel_outputs(pixels, output);\n"
         "}\n";
    return out;
}
