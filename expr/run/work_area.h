#pragma once
// The expression language's state inside the record model: the one
// expression work block shared by the compiler, the interpreter and the
// record sort, and the settings and report state the compiler reads. It
// is the model's ExpressionServices, made and installed on first use.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "expr/run/interpreter_services.h"
#include "model/expression_services.h"
#include "services/intl_settings.h"

namespace kz {
class CKzComposite;
}

namespace kz::expr {

// Regions of the expression work block (offsets from its start).
constexpr std::size_t kWorkBlockSize = 11540;
constexpr std::size_t kParseStackOffset = 0;  // compile: parse stack; sizing cells
constexpr std::size_t kParseStackSize = 4746;
constexpr std::size_t kCodeAreaOffset = 4746;  // compile: code area
constexpr std::size_t kCodeAreaSize = 4746;
constexpr std::size_t kTextAreaOffset = 9492;  // compile: working copy of the text
constexpr std::size_t kTextAreaSize = 1024;
constexpr std::size_t kValueStackLimit = 10514;   // run: the value stack ends here
constexpr std::size_t kSecondTextBuffer = 10514;  // run: 513 bytes
constexpr std::size_t kFirstTextBuffer = 11027;   // run: 513 bytes
constexpr std::size_t kTextBufferSize = 513;
constexpr std::size_t kCdllBlockSize = 8001;

struct CompileState;  // the compiler's own state (compile.h)

// What a viewer's run tells the expressions of its report: that they run
// in a viewer, its run mode (KZUNIN), the control source's entries by name
// (RIPARAM) and what the run did with the report's query (QUERY). A
// designer leaves it as it is made.
struct ViewerRunState {
    bool viewer = false;
    int runMode = 0;
    std::vector<std::pair<std::string, std::string>> parameters;  // name, value
    QueryOverride query = QueryOverride::None;
    std::string queryText;  // the run's own query when it replaced the report's
};

struct ExprState final : ExpressionServices {
    // What the record model asks of the language.
    void renumberCodeRefs(CKzComposite& model, int deletedIndex) override;
    void checkWideMemoFields(CKzComposite& model) override;
    void freeScopeTexts(CKzComposite& model) override;
    // Derives the date order again from the report's short date picture.
    void updateDateOrder(CKzComposite& model) override;
    // Running, analysing and compiling code for the record model
    // (expression_seams.cpp).
    int evaluateCode(CKzComposite& model, const std::uint8_t* code, std::uint8_t* dest, int width, std::uint32_t* state,
                     int* borrowed) override;
    int evaluateCode(CKzComposite& model, const std::vector<std::uint8_t>& code, std::uint8_t* dest, int width,
                     std::uint32_t* state, int* borrowed) override;
    CodeFacts analyzeCode(CKzComposite& model, const std::vector<std::uint8_t>& code, FieldEntry* entry) override;
    CodeReferences codeReferences(const std::vector<std::uint8_t>& code) override;
    void propagateUsedFields(CKzComposite& model) override;
    int compileFilter(CKzComposite& model, const std::string& text, std::vector<std::uint8_t>& code,
                      std::uint32_t& typeFlags) override;
    // Finding users, renaming and recompiling for the record model's table
    // changes (expression_seams.cpp).
    FieldEntry* findFieldUser(CKzComposite& model, int fieldIndex) override;
    FieldEntry* findTableUser(CKzComposite& model, int tableSlot) override;
    int recompileCalculation(CKzComposite& model, FieldEntry& entry) override;
    void renameTableAlias(CKzComposite& model, int table, const std::string& oldAlias,
                          const std::string& newAlias) override;
    void renameInExpressions(CKzComposite& model, int fieldIndex, const std::string& newName) override;
    void validateExpressionWidth(CKzComposite& model, FieldEntry& entry) override;
    std::string attachedTextFileAlias(CKzComposite& /*model*/) override {
        return hasTextFile ? textFileAlias : std::string();
    }
    std::string storedScopeText(CKzComposite& model, int which) override;
    void setStoredScopeText(CKzComposite& model, int which, const std::string& text) override;

    // The work block and the block of CDLL calls, allocated once.
    std::unique_ptr<std::uint8_t[]> workBlock;
    std::unique_ptr<std::uint8_t[]> cdllBlock;

    // Settings of the report the language reads.
    bool longCharValues = false;  // character values up to 512 characters
    // The report's international settings: its own saved formats over the
    // program's (date literals, CTOD, DTOC, DTTOC, TTOC and the like).
    IntlSettings reportIntl;
    int currentMasterAlias = 0;  // the table that number 240 stands for

    // The report's text file (table number 252).
    bool hasTextFile = false;
    std::string textFilePath;
    std::string textFileAlias;
    int textFileAnsi = 1;
    std::shared_ptr<void> textFileState;  // a pending attach, change or detach

    // The query calculation entry (field index), -1 none.
    int queryEntry = -1;

    // The low and high scope texts of the master index (empty: none).
    std::string scopeText[2];

    // Before a run: the wide-memo switch and the evaluation phase of each
    // field entry (by index; -1 undefined, 1 the early phase).
    bool wideMemo = false;
    std::vector<int> evaluationPhase;

    // Pending field definition, use queries and validation slots.
    std::shared_ptr<void> definitionState;

    // The viewer's run, when the model's report runs in one.
    ViewerRunState viewerRun;

    // The compiler's state, and room for the run side's own state.
    std::shared_ptr<CompileState> compile;
    std::shared_ptr<void> runState;

    int maxText() const { return longCharValues ? 512 : 254; }
};

// The record model's expression state, made (with its blocks) and
// installed as the model's expression services on first use (in place of
// other services a test may have installed).
ExprState& exprState(CKzComposite& model);

// Allocates the work blocks when they are not there yet; 0, or 1 when
// memory is short (then nothing stays allocated).
int allocExprBuffers(CKzComposite& model);
void freeExprBuffers(CKzComposite& model);
// The work block as the record sort's merge space while no expression runs.
void getExprWorkBuffer(CKzComposite& model, std::uint8_t*& start, std::size_t& size);

}  // namespace kz::expr
