#!/usr/bin/env node
// Installed entry of the command-line script.
import { main } from './src/cli.js';

main();
