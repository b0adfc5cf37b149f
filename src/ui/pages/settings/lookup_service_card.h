#pragma once

#include <QWidget>

#include <cstdint>

#include "base/context.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv::ui {

class Controller;

// The settings card that chooses the lookup service: an address of the
// user's own service (empty for the built-in one), stored when saved, and a
// test of the address in the field against the service's version endpoint.
class LookupServiceCard final : public QWidget {
public:
    explicit LookupServiceCard(Controller& c, QWidget* parent = nullptr);
    ~LookupServiceCard() override;

    // Checks the field's address and queues it to be stored; a refused one is
    // not stored. The result line says how the write went.
    void save();
    // Asks the field's address (the built-in one when empty) for its version.
    void testConnection();

    QLineEdit* field() const { return field_; }
    QLabel* result() const { return result_; }
    bool testing() const { return testing_; }
    // A save's write has not answered yet.
    bool saving() const { return saving_ > 0; }

private:
    void showResult(const QString& text, const char* importance);

    Controller& c_;
    QLineEdit* field_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* test_ = nullptr;
    QLabel* result_ = nullptr;
    bool testing_ = false;
    int saving_ = 0;
    // Ends a test in flight when the card goes.
    Context lifetime_;
    std::uint64_t testId_ = 0;
};

}  // namespace qv::ui
