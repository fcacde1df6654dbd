// Placeholder until this module is implemented.
