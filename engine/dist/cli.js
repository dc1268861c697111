#!/usr/bin/env node
// Development entry of the command-line script; the same source as cli.mjs.
import { main } from '../src/cli.js';

main();
