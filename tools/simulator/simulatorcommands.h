#pragma once

// The simulator's commands in one table. A command is given at start as an option
// (--name value), or later as a line on stdin (name arguments), or both; either way it goes
// through the same argument checks and the same handler. --help prints the table, and
// tools/README.md and the manual page list it with the same words (tests compare them).
//
// Part of the simulator, an independent model of the module (see modulesimulator.h).

#include "tools/simulator/modulesimulator.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class SimulatorCommands
{
public:
    // COM1..COM20, the names the tool's port list offers. Written here on purpose rather
    // than taken from the tool's link/portnames.h: the simulator is a model of its own.
    static constexpr int ComPortCount = 20;

    // What only the start sets: the pty host's settings.
    struct Start
    {
        int port = 1;              // COMn
        bool stdinControl = false; // end when stdin ends
    };

    // What a command brings about beyond the module's state; the host carries it out.
    struct Outcome
    {
        enum Effect { NoEffect, Quit, Vanish, Appear, Send };
        QStringList lines;       // printed before the verdict
        QString error;           // empty means "ok"
        Effect effect = NoEffect;
        QByteArray bytes;        // Send: exactly these bytes
        bool paced = false;      // Send: one character per character time instead of a burst
        bool statusNow = false;  // the next status telegram is due at once
    };

    // How an option's value becomes the command's arguments.
    enum class OptionForm {
        Value,      // --name V: the one argument V
        Flag,       // --name: the argument "on"
        PerChannel, // --name a,b,c,d: the arguments "1 a", then "2 b", ... (up to four)
    };

    struct Call
    {
        ModuleSimulator &sim;
        QStringList args;
        Outcome &out;
        Start *start;   // an option at start; null for a line on stdin
    };

    struct Command
    {
        const char *name;         // on stdin; nullptr: an option only
        const char *arguments;    // on stdin, as listed ("" for none)
        const char *option;       // without "--"; nullptr: on stdin only
        const char *optionValue;  // as listed; nullptr for a flag
        OptionForm form;          // for an option only
        const char *help;         // the words of --help, README and manual page
        const char *usage;        // the error for bad arguments: "usage: <usage>"
        bool (*handler)(Call &);  // false: the arguments are bad
    };

    // Every command, in the order --help lists them and options are applied.
    static const std::vector<Command> &table();

    // One line read from stdin.
    static Outcome run(ModuleSimulator &sim, const QString &line);
    // One option given at start with its value (ignored for a flag); the error, or empty.
    static QString applyOption(ModuleSimulator &sim, Start &start, const Command &command,
                               const QString &value);
    // The text of --help.
    static QString help();
};
